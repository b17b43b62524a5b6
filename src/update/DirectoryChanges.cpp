#include "update/DirectoryChanges.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "db/Costs.h"
#include "db/Error.h"
#include "update/SourceDirectory.h"

namespace bankdir {
namespace {

using TextRow = QStringList;  // the copied columns compared, the code first

// A NULL among plain texts: a noncharacter, which no text of the directory holds, so that NULL
// is not taken for empty text.
const QString kNullText = QString(QChar(0xFFFF));

// A bank code as compared, in stored forms: none when it holds nothing (NULL, empty or the
// blanks a char(n) column pads an empty code with).
QString CodeForm(QString form) {
    return FormHoldsNothing(form) ? QString() : form;
}

// A company's current rows as compared: each copied column's value as its text where every
// copied column holds plain text (varchar, nvarchar), otherwise as the column stores it. A row
// whose code is NULL or empty has the empty code.
std::vector<TextRow> CurrentRows(const db::RowSet& current, const std::vector<qsizetype>& positions,
                                 const std::vector<StoredColumn>& copied, bool plainText) {
    std::vector<TextRow> rows;
    rows.reserve(current.rows.size());
    for (const db::Row& row : current.rows) {
        TextRow text;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const db::Value& value = row.at(static_cast<std::size_t>(positions[i]));
            if (plainText)
                text << (i == 0 && value.toText().isEmpty() ? QString()
                         : value.isNull()                   ? kNullText
                                                            : value.toText());
            else
                text << (i == 0 ? CodeForm(copied[i].formOfRead(value))
                                : copied[i].formOfRead(value));
        }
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

// Whether a value as compared holds nothing: NULL, empty or blanks.
bool HoldsNothing(const QString& compared, bool storedForms) {
    if (storedForms) return FormHoldsNothing(compared);
    return compared == kNullText || compared.trimmed().isEmpty();
}

// Counts, for one bank on both sides, what SharedBanks tells.
void CountShared(SharedBanks& shared, const TextRow& now, const TextRow& fresh, bool storedForms) {
    const auto columns = static_cast<std::size_t>(now.size());
    if (shared.changedIn.empty()) {
        shared.changedIn.assign(columns, 0);
        shared.filledNow.assign(columns, 0);
        shared.filledNew.assign(columns, 0);
        shared.equalNow.assign(columns * columns, 0);
        shared.equalNew.assign(columns * columns, 0);
    }
    ++shared.count;
    bool changed = false;
    for (std::size_t a = 0; a < columns; ++a) {
        const auto i = static_cast<qsizetype>(a);
        const bool filledNow = !HoldsNothing(now[i], storedForms);
        const bool filledNew = !HoldsNothing(fresh[i], storedForms);
        shared.filledNow[a] += filledNow ? 1 : 0;
        shared.filledNew[a] += filledNew ? 1 : 0;
        // NULL becoming empty text is how every copy writes a missing value, no rewrite.
        if (now[i] != fresh[i] && (filledNow || filledNew)) {
            ++shared.changedIn[a];
            changed = true;
        }
        for (std::size_t b = 0; b < columns; ++b) {
            const auto j = static_cast<qsizetype>(b);
            if (now[i] == now[j]) ++shared.equalNow[a * columns + b];
            if (fresh[i] == fresh[j]) ++shared.equalNew[a * columns + b];
        }
    }
    if (changed) ++shared.changed;
}

// Counts, per column other than the code, the new codes that are a value of it now.
void CountCodesHeldElsewhere(SharedBanks& shared, const QHash<QString, std::size_t>& newCodes,
                             const std::vector<TextRow>& before) {
    shared.newCodes = static_cast<long>(newCodes.size());
    const qsizetype columns = before.empty() ? 0 : before.front().size();
    shared.newCodesHeldNowIn.assign(static_cast<std::size_t>(std::max<qsizetype>(columns, 1)), 0);
    for (qsizetype column = 1; column < columns; ++column) {
        QSet<QString> heldNow;
        for (const TextRow& row : before) heldNow.insert(row[column]);
        for (auto code = newCodes.cbegin(); code != newCodes.cend(); ++code)
            if (heldNow.contains(code.key()))
                ++shared.newCodesHeldNowIn[static_cast<std::size_t>(column)];
    }
}

}  // namespace

IncomingDirectory::IncomingDirectory(const std::vector<db::Row>& rows)
    : IncomingDirectory(
          [&rows] {
              std::vector<TextRow> texts;
              texts.reserve(rows.size());
              for (const db::Row& row : rows) {
                  TextRow text;
                  for (const db::Value& value : row) text << value.toText();
                  texts.push_back(std::move(text));
              }
              return texts;
          }(),
          false) {}

IncomingDirectory::IncomingDirectory(std::vector<QStringList> rows, bool storedForms)
    : storedForms_(storedForms), rows_(std::move(rows)) {
    codeCounts_ = CodeCounts(rows_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QString& code = rows_[i].front();
        if (!code.isEmpty() && codeCounts_.value(code) == 1)
            byCode_.insert(code, i);
        else
            ++whole_[Whole(rows_[i])];
    }
}

IncomingDirectory IncomingDirectory::storedIn(const std::vector<StoredColumn>& copied) const {
    std::vector<TextRow> forms;
    forms.reserve(rows_.size());
    for (const TextRow& row : rows_) {
        TextRow stored;
        stored << CodeForm(copied.front().formOfMeant(db::Value(row.front()), MeantValues::AsText));
        for (qsizetype i = 1; i < row.size(); ++i)
            stored << copied[static_cast<std::size_t>(i)].formOfMeant(db::Value(row[i]),
                                                                      MeantValues::AsText);
        forms.push_back(std::move(stored));
    }
    return IncomingDirectory(std::move(forms), true);
}

DirectoryChanges CompareDirectories(const db::RowSet& current, const IncomingDirectory& incoming,
                                    const QString& table) {
    const db::MeasuredPhase phase(QStringLiteral("compare rows"));
    const std::vector<qsizetype> positions = BankColumnPositions(current.columns, table);
    const std::vector<StoredColumn> columns = StoredColumns(current);
    std::vector<StoredColumn> copied;
    copied.reserve(positions.size());
    for (const qsizetype position : positions)
        copied.push_back(columns[static_cast<std::size_t>(position)]);
    const bool plainText = std::all_of(copied.begin(), copied.end(),
                                       [](const StoredColumn& c) { return c.holdsPlainText(); });
    const std::vector<TextRow> before = CurrentRows(current, positions, copied, plainText);
    return plainText ? incoming.changesFrom(before) : incoming.storedIn(copied).changesFrom(before);
}

DirectoryChanges IncomingDirectory::changesFrom(const std::vector<QStringList>& before) const {
    const QHash<QString, int> codesBefore = CodeCounts(before);

    // A code that names one new row but several current ones makes that new row a whole row.
    QHash<QString, int> freshWhole = whole_;
    auto freshByCode = static_cast<long>(byCode_.size());
    for (auto code = codesBefore.cbegin(); code != codesBefore.cend(); ++code) {
        const auto row = byCode_.constFind(code.key());
        if (code.value() > 1 && row != byCode_.cend()) {
            --freshByCode;
            ++freshWhole[Whole(rows_[*row])];
        }
    }

    DirectoryChanges changes;
    CountCodesHeldElsewhere(changes.shared, byCode_, before);
    QHash<QString, int> oldWhole;
    long matched = 0;
    for (const TextRow& row : before) {
        const QString& code = row.front();
        const int newRows = codeCounts_.value(code);
        if (code.isEmpty() || codesBefore.value(code) != 1 || newRows > 1) {
            ++oldWhole[Whole(row)];
        } else if (newRows == 0) {
            ++changes.removed;
        } else {
            ++matched;
            const TextRow& fresh = rows_[byCode_.value(code)];
            if (row != fresh) ++changes.changed;
            CountShared(changes.shared, row, fresh, storedForms_);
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
