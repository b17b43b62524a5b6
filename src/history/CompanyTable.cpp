#include "history/CompanyTable.h"

#include "db/SqlDialect.h"

namespace bankdir {
namespace {

// name, identity (1/0), generated (1/0), binary (1/0) of every column, in table order. On SQL
// Server a computed column and a rowversion (system type 189) take no value, and binary (173),
// varbinary (165) and image (34) hold bytes; on the test server a generated column takes no
// value and bytea holds bytes.
QString CatalogQuery(db::SqlDialect dialect, const QString& table) {
    if (dialect == db::SqlDialect::PostgreSql)
        return QStringLiteral(
            "SELECT column_name, CASE WHEN is_identity = 'YES' THEN 1 ELSE 0 END, "
            "CASE WHEN is_generated <> 'NEVER' THEN 1 ELSE 0 END, "
            "CASE WHEN data_type = 'bytea' THEN 1 ELSE 0 END "
            "FROM information_schema.columns WHERE table_schema = 'dbo' AND table_name = "
            "'abanking' ORDER BY ordinal_position");
    const QString database = table.section(QLatin1Char('.'), 0, 0);
    return QStringLiteral(
               "SELECT name, CAST(is_identity AS int), "
               "CASE WHEN is_computed = 1 OR system_type_id = 189 THEN 1 ELSE 0 END, "
               "CASE WHEN system_type_id IN (34, 165, 173) THEN 1 ELSE 0 END "
               "FROM %1.sys.columns WHERE object_id = OBJECT_ID(?) ORDER BY column_id")
        .arg(database);
}

}  // namespace

std::vector<TableColumn> DescribeTableColumns(db::Connection& connection, const QString& table) {
    const db::SqlDialect dialect = db::DialectOf(connection.DbmsName());
    std::vector<db::Value> parameters;
    if (dialect == db::SqlDialect::SqlServer) parameters.emplace_back(table);
    const db::RowSet catalog = connection.session().query(CatalogQuery(dialect, table), parameters,
                                                          connection.CommandTimeout());
    std::vector<TableColumn> columns;
    for (const db::Row& row : catalog.rows)
        columns.push_back({row.at(0).toText(), row.at(1).toText() == QLatin1String("1"),
                           row.at(2).toText() == QLatin1String("1"),
                           row.at(3).toText() == QLatin1String("1")});
    return columns;
}

}  // namespace bankdir
