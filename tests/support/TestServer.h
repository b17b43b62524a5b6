#pragma once

#include <QString>

#include "support/Csv.h"

// Access to the local test server (PostgreSQL behind pgbouncer, see tests/server/server.sh) for
// preparing and checking test databases. Every function throws std::runtime_error carrying the
// script's error output when it fails.
namespace testsupport {

// Address the test server listens on (KOS_TEST_HOST).
QString serverHost();

// "Driver={SQL Server};Server=<host>;Uid=<login>;Pwd=<password>;Database=<database>", by
// default with the test server's own address.
QString connectionString(const QString& login, const QString& password, const QString& database,
                         const QString& host = serverHost());

// Creates (or recreates, empty) a company database with table dbo.abanking, by default with the
// columns BA_NO, BA_NAME, AT_ENAME, AT_DCR, AT_DOC as varchar; columnDefs replaces them.
void createCompanyDatabase(const QString& name, const QString& columnDefs = {});

void dropDatabase(const QString& name);

// runSql and copyIn work as superuser over the server's own socket; given a clientHost, they log
// in as the program's login over TCP to that address instead, as a client on the network does
// (serverHost(), or a proxy in front of the server).

// Runs SQL statements; stops at the first error.
void runSql(const QString& database, const QString& sql, const QString& clientHost = {});

// Bulk-loads rows into a table; the first row is the header and is skipped.
void copyIn(const QString& database, const QString& table, const CsvTable& rowsWithHeader,
            const QString& clientHost = {});

// Result rows of a select, without the header.
CsvTable queryRows(const QString& database, const QString& select);

// The bank directory of a database, columns BA_NO..AT_DOC, in the order the rows were stored.
CsvTable abankingRows(const QString& database);

// Path of a fixture in tests/data (KOS_TEST_DATA).
QString testDataPath(const QString& fileName);

}  // namespace testsupport
