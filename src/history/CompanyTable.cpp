#include "history/CompanyTable.h"

namespace bankdir {

QStringList TableColumns(db::Connection& connection, const QString& table) {
    return connection.session()
        .query(QStringLiteral("select * from %1 where 1 = 0").arg(table), {},
               connection.CommandTimeout())
        .columns;
}

long TableRowCount(db::Connection& connection, const QString& table) {
    const db::RowSet result = connection.session().query(
        QStringLiteral("select count(*) from %1").arg(table), {}, connection.CommandTimeout());
    return static_cast<long>(result.rows.at(0).at(0).toText().toLongLong());
}

}  // namespace bankdir
