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

QHash<QString, int> CodeCounts(const std::vector<TextRow>& rows) {
    QHash<QString, int> counts;
    for (const TextRow& row : rows) ++counts[row.front()];
    return counts;
}

// Rows that are compared whole are told apart by their columns joined with a separator that no
// value holds.
QString Whole(const TextRow& row) {
    return row.join(QChar(0));
}

}  // namespace

IncomingDirectory::IncomingDirectory(const std::vector<db::Row>& rows) {
    rows_.reserve(rows.size());
    for (const db::Row& row : rows) {
        TextRow text;
        for (const db::Value& value : row) text << value.toText();
        rows_.push_back(std::move(text));
    }
    codeCounts_ = CodeCounts(rows_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QString& code = rows_[i].front();
        if (!code.isEmpty() && codeCounts_.value(code) == 1)
            byCode_.insert(code, i);
        else
            ++whole_[Whole(rows_[i])];
    }
}

DirectoryChanges CompareDirectories(const db::RowSet& current, const IncomingDirectory& incoming,
                                    const QString& table) {
    const db::MeasuredPhase phase(QStringLiteral("compare rows"));
    const std::vector<TextRow> before = CurrentRows(current, table);
    const QHash<QString, int> codesBefore = CodeCounts(before);

    // A code that names one new row but several current ones makes that new row a whole row.
    QHash<QString, int> freshWhole = incoming.whole_;
    auto freshByCode = static_cast<long>(incoming.byCode_.size());
    for (auto code = codesBefore.cbegin(); code != codesBefore.cend(); ++code) {
        const auto row = incoming.byCode_.constFind(code.key());
        if (code.value() > 1 && row != incoming.byCode_.cend()) {
            --freshByCode;
            ++freshWhole[Whole(incoming.rows_[*row])];
        }
    }

    DirectoryChanges changes;
    QHash<QString, int> oldWhole;
    long matched = 0;
    for (const TextRow& row : before) {
        const QString& code = row.front();
        const int newRows = incoming.codeCounts_.value(code);
        if (code.isEmpty() || codesBefore.value(code) != 1 || newRows > 1) {
            ++oldWhole[Whole(row)];
        } else if (newRows == 0) {
            ++changes.removed;
        } else {
            ++matched;
            if (row != incoming.rows_[incoming.byCode_.value(code)]) ++changes.changed;
        }
    }
    changes.added = freshByCode - matched;
    for (auto row = freshWhole.cbegin(); row != freshWhole.cend(); ++row)
        changes.added += std::max(0, row.value() - oldWhole.value(row.key()));
    for (auto row = oldWhole.cbegin(); row != oldWhole.cend(); ++row)
        changes.removed += std::max(0, row.value() - freshWhole.value(row.key()));
    return changes;
}

DirectoryChanges CompareDirectories(const db::RowSet& current, const std::vector<db::Row>& incoming,
                                    const QString& table) {
    return CompareDirectories(current, IncomingDirectory(incoming), table);
}

}  // namespace bankdir
