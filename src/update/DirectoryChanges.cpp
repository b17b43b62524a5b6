#include "update/DirectoryChanges.h"

#include <QHash>
#include <algorithm>

#include "db/Costs.h"
#include "db/Error.h"
#include "update/SourceDirectory.h"

namespace bankdir {
namespace {

using TextRow = QStringList;  // the copied columns as text, the code first

std::vector<TextRow> CurrentRows(const db::RowSet& current, const QString& table) {
    const std::vector<qsizetype> positions = BankColumnPositions(current.columns, table);
    std::vector<TextRow> rows;
    rows.reserve(current.rows.size());
    for (const db::Row& row : current.rows) {
        TextRow text;
        for (const qsizetype position : positions)
            text << row.at(static_cast<std::size_t>(position)).toText();
        rows.push_back(std::move(text));
    }
    return rows;
}

std::vector<TextRow> IncomingRows(const std::vector<db::Row>& incoming) {
    std::vector<TextRow> rows;
    rows.reserve(incoming.size());
    for (const db::Row& row : incoming) {
        TextRow text;
        for (const db::Value& value : row) text << value.toText();
        rows.push_back(std::move(text));
    }
    return rows;
}

QHash<QString, int> CodeCounts(const std::vector<TextRow>& rows) {
    QHash<QString, int> counts;
    for (const TextRow& row : rows) ++counts[row.front()];
    return counts;
}

// Rows whose code names them alone on both sides, by code; every other row whole, counted.
struct Sorted {
    QHash<QString, TextRow> byCode;
    QHash<QString, int> whole;  // rows joined with a separator no value holds
};

Sorted Sort(const std::vector<TextRow>& rows, const QHash<QString, int>& mine,
            const QHash<QString, int>& theirs) {
    Sorted sorted;
    for (const TextRow& row : rows) {
        const QString& code = row.front();
        if (!code.isEmpty() && mine.value(code) == 1 && theirs.value(code) <= 1)
            sorted.byCode.insert(code, row);
        else
            ++sorted.whole[row.join(QChar(0))];
    }
    return sorted;
}

}  // namespace

DirectoryChanges CompareDirectories(const db::RowSet& current, const std::vector<db::Row>& incoming,
                                    const QString& table) {
    const db::MeasuredPhase phase(QStringLiteral("compare rows"));
    const std::vector<TextRow> before = CurrentRows(current, table);
    const std::vector<TextRow> after = IncomingRows(incoming);
    const QHash<QString, int> codesBefore = CodeCounts(before);
    const QHash<QString, int> codesAfter = CodeCounts(after);
    const Sorted old = Sort(before, codesBefore, codesAfter);
    const Sorted fresh = Sort(after, codesAfter, codesBefore);

    DirectoryChanges changes;
    for (auto row = fresh.byCode.cbegin(); row != fresh.byCode.cend(); ++row) {
        const auto match = old.byCode.constFind(row.key());
        if (match == old.byCode.cend())
            ++changes.added;
        else if (*match != row.value())
            ++changes.changed;
    }
    for (auto row = old.byCode.cbegin(); row != old.byCode.cend(); ++row)
        if (!fresh.byCode.contains(row.key())) ++changes.removed;
    for (auto row = fresh.whole.cbegin(); row != fresh.whole.cend(); ++row)
        changes.added += std::max(0, row.value() - old.whole.value(row.key()));
    for (auto row = old.whole.cbegin(); row != old.whole.cend(); ++row)
        changes.removed += std::max(0, row.value() - fresh.whole.value(row.key()));
    return changes;
}

}  // namespace bankdir
