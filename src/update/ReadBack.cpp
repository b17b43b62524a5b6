#include "update/ReadBack.h"

#include <QHash>

#include "db/Costs.h"
#include "db/Error.h"
#include "db/SqlDialect.h"
#include "startup/PrintableText.h"

namespace bankdir {
namespace {

using Forms = std::vector<QString>;

// Values in a message are cut after this many characters.
constexpr qsizetype kShownCharacters = 80;

// A row's forms as one key; the forms hold no zero character but where a value held one, and
// each starts with its kind's letter, so no two different rows share a key.
QString Key(const Forms& forms) {
    QString key;
    for (const QString& form : forms) {
        key += form;
        key += QChar(0);
    }
    return key;
}

struct ComparedRows {
    std::vector<Forms> meant;
    std::vector<Forms> read;
    // Per key: rows meant minus rows read back.
    QHash<QString, long> surplus;
};

// The first row meant that was not read back, and the row read back in its place (the first
// extra row with the same first value), as "BA_NO 0040058, BA_NAME: wrote "…", read "…"".
QString FirstDifference(const ComparedRows& rows, const QStringList& columns,
                        const std::vector<db::Row>& meant, const std::vector<db::Row>& read) {
    const auto shown = [](const db::Value& value) {
        const QString text = value.toText();
        return QuotedForPrinting(text.left(kShownCharacters)) +
               (text.size() > kShownCharacters ? QStringLiteral("…") : QString());
    };
    const auto extraRead = [&](const auto& accept) -> std::optional<std::size_t> {
        for (std::size_t r = 0; r < rows.read.size(); ++r)
            if (rows.surplus.value(Key(rows.read[r])) < 0 && accept(r)) return r;
        return std::nullopt;
    };
    for (std::size_t m = 0; m < rows.meant.size(); ++m) {
        if (rows.surplus.value(Key(rows.meant[m])) <= 0) continue;
        const QString row = columns.front() + QLatin1Char(' ') + shown(meant[m].front());
        const auto r = extraRead(
            [&](std::size_t candidate) { return rows.read[candidate][0] == rows.meant[m][0]; });
        if (!r) return QStringLiteral("%1: written, not read back").arg(row);
        for (std::size_t c = 1; c < rows.meant[m].size(); ++c)
            if (rows.meant[m][c] != rows.read[*r][c])
                return QStringLiteral("%1, %2: wrote %3, read %4")
                    .arg(row, columns[static_cast<qsizetype>(c)], shown(meant[m][c]),
                         shown(read[*r][c]));
    }
    if (const auto r = extraRead([](std::size_t) { return true; }))
        return QStringLiteral("%1 %2: read back, never written")
            .arg(columns.front(), shown(read[*r].front()));
    return {};
}

// Whether the rows read back are the rows meant, row for row in the order they were written:
// what a server gives back at once as a rule, checked without building any form.
bool SameInOrder(const std::vector<StoredColumn>& stored, const std::vector<db::Row>& meant,
                 const std::vector<db::Row>& read, MeantValues how) {
    if (meant.size() != read.size()) return false;
    for (std::size_t r = 0; r < meant.size(); ++r)
        for (std::size_t c = 0; c < stored.size(); ++c)
            if (!stored[c].storedAs(meant[r].at(c), read[r].at(c), how)) return false;
    return true;
}

}  // namespace

void CheckRowsReadBack(db::Connection& connection, const QString& table, const QStringList& columns,
                       const std::vector<db::Row>& meant, MeantValues how) {
    const db::MeasuredPhase phase(QStringLiteral("read back"));
    const db::SqlDialect dialect = db::DialectOf(connection.DbmsName());
    QStringList quoted;
    for (const QString& column : columns) quoted << db::QuoteIdentifier(dialect, column);
    const db::RowSet readBack = connection.session().query(
        QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), table), {},
        connection.CommandTimeout());

    const std::vector<StoredColumn> stored = StoredColumns(readBack);
    if (SameInOrder(stored, meant, readBack.rows, how)) return;
    ComparedRows rows;
    for (const db::Row& row : meant) {
        Forms forms;
        for (std::size_t c = 0; c < stored.size(); ++c)
            forms.push_back(stored[c].formOfMeant(row.at(c), how));
        ++rows.surplus[Key(forms)];
        rows.meant.push_back(std::move(forms));
    }
    for (const db::Row& row : readBack.rows) {
        Forms forms;
        for (std::size_t c = 0; c < stored.size(); ++c)
            forms.push_back(stored[c].formOfRead(row.at(c)));
        --rows.surplus[Key(forms)];
        rows.read.push_back(std::move(forms));
    }
    const bool same = std::all_of(rows.surplus.cbegin(), rows.surplus.cend(),
                                  [](long surplus) { return surplus == 0; });
    if (same) return;

    QString counts;
    if (meant.size() != readBack.rows.size())
        counts = QStringLiteral("wrote %1 rows, read back %2; ")
                     .arg(meant.size())
                     .arg(readBack.rows.size());
    throw db::Error(db::Error::kDriverFailure,
                    QStringLiteral("The rows read back differ from the rows written (%1%2); "
                                   "nothing was changed.")
                        .arg(counts, FirstDifference(rows, columns, meant, readBack.rows)));
}

}  // namespace bankdir
