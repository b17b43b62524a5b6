#pragma once

#include <QString>
#include <memory>

#include "db/Connection.h"
#include "support/TestServer.h"

namespace commontest {

// The accounting system's own login on the test server (test data only).
inline const QString kLogin = QStringLiteral("KOSQW");
inline const QString kPassword = QStringLiteral("wqo1993RDBmost");

// A client-side connection to database as the accounting system opens it, not yet open.
inline db::ConnectionPtr ClosedConnection(const QString& database) {
    auto connection = std::make_shared<db::Connection>();
    connection->SetConnectionString(testsupport::connectionString(kLogin, kPassword, database));
    connection->SetCursorLocation(db::adUseClient);
    return connection;
}

inline db::ConnectionPtr OpenConnection(const QString& database) {
    auto connection = ClosedConnection(database);
    connection->Open({}, {}, {}, -1);
    return connection;
}

}  // namespace commontest
