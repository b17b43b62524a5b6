/*
 * Loads the bank directory an update copies from: the Access file found from the program's path if
 * there is one, otherwise abanking of the reference database on the server. ReadSourceDirectory
 * opens the source into the shared SourceConnection, checks that the five bank columns exist, and
 * copies every row as text in BankColumns order. It then refuses a source that has lost its bank
 * codes or, for an Access file, repeats one. BankColumnPositions maps the same column order onto
 * another table's column list.
 */
#include "update/SourceDirectory.h"

#include <QHash>
#include <algorithm>

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/Logins.h"
#include "startup/ServerConnections.h"
#include "update/SourceFile.h"

namespace bankdir {
namespace {

// This order is the order of every db::Row, so BA_NO comes first, and the code checks read it
// through row.front().
const QStringList kBankColumns = {QStringLiteral("BA_NO"), QStringLiteral("BA_NAME"),
                                  QStringLiteral("AT_ENAME"), QStringLiteral("AT_DCR"),
                                  QStringLiteral("AT_DOC")};

constexpr int kNoTimeLimit = 0;
// At most this many repeated codes are named in the refusal message.
constexpr int kDuplicatesNamed = 5;

// Replaces SourceConnection with a new client-cursor connection under the built-in login; the
// server, login and password go through quoteConnectionValue.
void OpenReferenceDatabase(const QString& serverName) {
    const LoginPair login = BuiltInLogin();
    SourceConnection = std::make_shared<db::Connection>();
    SourceConnection->SetConnectionTimeout(LoginTimeLimitSeconds());
    // Connecting keeps the login time limit, while commands run without one.
    SourceConnection->SetCommandTimeout(kNoTimeLimit);
    SourceConnection->SetConnectionString(
        QStringLiteral("Driver={SQL Server};Server=") + db::quoteConnectionValue(serverName) +
        QStringLiteral(";Uid=") + db::quoteConnectionValue(login.login) + QStringLiteral("; Pwd=") +
        db::quoteConnectionValue(login.password) + QStringLiteral("; Database=") +
        kReferenceDatabase);
    SourceConnection->SetCursorLocation(db::adUseClient);
    SourceConnection->Open({}, {}, {}, -1);
}

// Names are compared ignoring case, and the error names the first missing bank column.
void RequireColumns(const db::Recordset& source) {
    for (const QString& column : BankColumns())
        if (!source.FieldNames().contains(column, Qt::CaseInsensitive))
            throw db::Error(
                db::Error::kNotFound,
                QStringLiteral("The source table abanking has no column %1.").arg(column));
}

// The directory's rows are known by their bank codes. A few branches have none yet (offices in
// preparation); a source in which more than one row in a hundred has none has lost its codes
// (a damaged table definition empties the column in every row) and is refused, whatever its
// origin.
constexpr qsizetype kMaxRowsWithoutCodePerHundred = 1;

void RefuseMissingCodes(const std::vector<db::Row>& rows, const QString& origin) {
    const auto missing = std::count_if(rows.begin(), rows.end(), [](const db::Row& row) {
        return row.front().text()->trimmed().isEmpty();
    });
    const auto total = static_cast<qsizetype>(rows.size());
    // Compared in integers, without dividing: with 250 rows, 2 missing gives 200 <= 250 and
    // passes, 3 missing gives 300 > 250 and throws, and no rows passes as 0 <= 0.
    if (missing * 100 <= total * kMaxRowsWithoutCodePerHundred) return;
    throw db::Error(db::Error::kBadArgument,
                    QStringLiteral("The source %1 holds %2 of %3 rows without a bank code "
                                   "(BA_NO); it may be damaged, so nothing was changed.")
                        .arg(origin)
                        .arg(missing)
                        .arg(total));
}

// A bank code names one branch; the same code twice means the file is damaged.
void RefuseRepeatedCodes(const std::vector<db::Row>& rows) {
    QHash<QString, int> seen;
    QStringList repeated;
    for (const db::Row& row : rows) {
        const QString code = *row.front().text();
        // Rows without a code are left to RefuseMissingCodes. The counter reaching 2 lists a code
        // once, however often it repeats.
        if (code.isEmpty()) continue;
        if (++seen[code] == 2) repeated << code;
    }
    if (repeated.isEmpty()) return;
    const qsizetype total = repeated.size();
    // total keeps the count of distinct repeated codes. With 7 of them, the message gives 7, names
    // the first five in row order and ends with ", …".
    repeated = repeated.mid(0, kDuplicatesNamed);
    throw db::Error(db::Error::kBadArgument,
                    QStringLiteral("The source file holds %1 bank code(s) more than once (%2%3); "
                                   "it may be damaged, so nothing was changed.")
                        .arg(total)
                        .arg(repeated.join(QStringLiteral(", ")),
                             total > kDuplicatesNamed ? QStringLiteral(", …") : QString()));
}

}  // namespace

const QStringList& BankColumns() {
    // Made before main, not on first use: workers of a parallel run read it at the same time,
    // and nothing is then written to it, not even once.
    return kBankColumns;
}

// For each bank column in order, this finds the index of its first case-insensitive match in
// columns, so {ba_name, BA_NO, AT_ENAME, AT_DCR, AT_DOC} gives {1, 0, 2, 3, 4}. It throws on the
// first bank column not found.
std::vector<qsizetype> BankColumnPositions(const QStringList& columns, const QString& table) {
    std::vector<qsizetype> positions;
    for (const QString& column : BankColumns()) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const QString& name) {
            return name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (found == columns.end())
            throw db::Error(db::Error::kNotFound,
                            QStringLiteral("The table %1 has no column %2.").arg(table, column));
        positions.push_back(found - columns.begin());
    }
    return positions;
}

SourceDirectory ReadSourceDirectory(const QString& serverName) {
    SourceDirectory directory;
    if (const auto mdbFile = FindSourceFile(GetAppPath())) {
        // OpenAccessCnn reports success as the text "0"; any other text is its failure and becomes
        // the error's description.
        const QString status = OpenAccessCnn(*mdbFile, SourceConnection);
        if (status != QLatin1String("0")) throw db::Error(db::Error::kDriverFailure, status);
        directory.origin = *mdbFile;
        directory.fromAccessFile = true;
    } else {
        OpenReferenceDatabase(serverName);
        directory.origin = kReferenceDatabase;
    }

    db::Recordset source;
    source.Open(QStringLiteral("select * from abanking"), SourceConnection, -1, -1, -1);
    RequireColumns(source);
    const long count = source.RecordCount();
    // A negative record count reserves nothing and reads no row, and MoveFirst is called only when
    // there is a row.
    directory.rows.reserve(static_cast<std::size_t>(std::max(count, 0L)));
    if (count > 0) source.MoveFirst();
    for (long row = 1; row <= count; ++row) {
        db::Row values;
        values.reserve(static_cast<std::size_t>(BankColumns().size()));
        for (const QString& column : BankColumns())
            values.emplace_back(source.Field(column).toText());
        directory.rows.push_back(std::move(values));
        source.MoveNext();
    }
    source.Close();
    // Both checks run only after every row has been read and the recordset closed. Repeated codes
    // are refused only for an Access file.
    RefuseMissingCodes(directory.rows, directory.origin);
    if (directory.fromAccessFile) RefuseRepeatedCodes(directory.rows);
    return directory;
}

}  // namespace bankdir
