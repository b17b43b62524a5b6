/*
 * Builds comparable text forms of values so that a value meant for a column can be checked against
 * the value the server stored there. A StoredColumn keeps the storage the server reported and the
 * kind of the first non-null value read back. formOfRead turns a read value into a form, and
 * formOfMeant does the same for a meant value; with AsText, formOfMeant reads a meant text the way
 * it would land in the column's type. storedAs compares the two forms, and StoredColumns builds
 * one StoredColumn per column of a read-back row set.
 */
#include "update/StoredValues.h"

#include <QDateTime>

namespace bankdir {
namespace {

// Each form starts with a letter for the kind of value, so that values of different kinds
// never compare equal ("1" as text and 1 as a number), and NULL never equals empty text.
constexpr QChar kNull = u'N';
constexpr QChar kText = u'T';
constexpr QChar kNumber = u'#';
constexpr QChar kFloat = u'F';
constexpr QChar kDateTime = u'D';
constexpr QChar kYesNo = u'B';
constexpr QChar kBytes = u'X';

// 17 significant digits tell every double apart.
constexpr int kDoubleDigits = 17;

// Single and Real both pass through double, so a float read back and a text parsed with toFloat
// print the same 17 digits.
QString floatForm(double number) {
    return kFloat + QString::number(number, 'g', kDoubleDigits);
}

// The milliseconds come from QDateTime and the rest as six zero-padded digits: 123 ms plus 456789
// ns gives ".123456789". Parsed texts pass 0, giving "000000".
QString dateTimeForm(const QDateTime& moment, std::uint32_t subMillisecondNanoseconds) {
    return kDateTime + moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1").arg(subMillisecondNanoseconds, 6, 10, QLatin1Char('0'));
}

// The form of a typed value as it was read.
QString typedForm(const db::Value& value) {
    switch (value.kind()) {
        case db::Value::Kind::Null:
            return kNull;
        case db::Value::Kind::Text:
            return kText + *value.text();
        case db::Value::Kind::Boolean:
            return kYesNo + QLatin1Char(*value.boolean() ? '1' : '0');
        case db::Value::Kind::Integer:
            return kNumber + QString::number(*value.integer());
        case db::Value::Kind::Single:
            return floatForm(static_cast<double>(*value.single()));
        case db::Value::Kind::Real:
            return floatForm(*value.real());
        case db::Value::Kind::DateTime:
            return dateTimeForm(*value.dateTime(), value.subMillisecondNanoseconds());
        case db::Value::Kind::Binary:
            return kBytes + QString::fromLatin1(value.bytes()->toHex());
    }
    // Reached only for a kind no case names; it is treated as NULL.
    return kNull;
}

// Only spaces are dropped, and only at the end: "ab  " gives "ab", " ab" stays " ab".
QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
    return text.left(end);
}

// A text the server takes for a date-time: the program's own text form of one, or ISO 8601.
std::optional<QDateTime> dateTimeOfText(const QString& text) {
    // The formats are tried in order and the first one that parses wins; a text matching none is
    // not a date-time.
    for (const QString& format :
         {QStringLiteral("yyyy/MM/dd HH:mm:ss"), QStringLiteral("yyyy/MM/dd"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
          QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid()) return moment;
    }
    return std::nullopt;
}

}  // namespace

// readKind_ takes the kind of the first non-null value; with no rows or only NULLs it stays empty,
// and formOfMeant then compares texts as text.
StoredColumn::StoredColumn(db::ColumnStorage storage, const std::vector<db::Row>& rows,
                           std::size_t column)
    : storage_(storage) {
    for (const db::Row& row : rows) {
        if (!row.at(column).isNull()) {
            readKind_ = row.at(column).kind();
            break;
        }
    }
}

QString StoredColumn::textForm(const QString& text) const {
    if (storage_ == db::ColumnStorage::FixedWidthText) return kText + withoutTrailingBlanks(text);
    if (storage_ == db::ColumnStorage::Decimal) {
        // A decimal column's values are read as their digits without superfluous zeros; a text
        // in that form is the number it reads as.
        const auto number = db::Value::decimal(text);
        // A text is taken as a number only when its decimal reading gives back the same text; any
        // other text stays text and so never equals the "#" form.
        if (number && *number->text() == text) return kNumber + text;
    }
    return kText + text;
}

QString StoredColumn::formOfRead(const db::Value& read) const {
    // Values read as text take the column's storage rules; every other value takes its typed form.
    if (const QString* text = read.text()) return textForm(*text);
    return typedForm(read);
}

QString StoredColumn::formOfMeant(const db::Value& meant, MeantValues how) const {
    const QString* text = meant.text();
    if (text == nullptr) return typedForm(meant);
    // With no read kind known there is no type to convert to, so the text keeps its text form.
    if (how == MeantValues::AsRead || !readKind_) return textForm(*text);
    // A text that the server turned into the column's type.
    const QString trimmed = text->trimmed();
    switch (*readKind_) {
        case db::Value::Kind::Integer: {
            bool whole = false;
            const qlonglong number = trimmed.toLongLong(&whole);
            // "007" parses to 7 and gives "#7", equal to an integer 7 read back; "7.0" fails
            // toLongLong, so it stays "T7.0" and does not match.
            return whole ? kNumber + QString::number(number) : kText + *text;
        }
        case db::Value::Kind::Single: {
            bool ok = false;
            const float number = trimmed.toFloat(&ok);
            return ok ? floatForm(static_cast<double>(number)) : kText + *text;
        }
        case db::Value::Kind::Real: {
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            return ok ? floatForm(number) : kText + *text;
        }
        case db::Value::Kind::DateTime: {
            const auto moment = dateTimeOfText(trimmed);
            return moment ? dateTimeForm(*moment, 0) : kText + *text;
        }
        case db::Value::Kind::Boolean: {
            // Only True or False in any letter case, 1 or 0 count; "yes" stays text.
            const bool yes = trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                             trimmed == QLatin1String("1");
            const bool no = trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
                            trimmed == QLatin1String("0");
            return yes || no ? kYesNo + QLatin1Char(yes ? '1' : '0') : kText + *text;
        }
        case db::Value::Kind::Text:
            // A decimal column read as text: the meant text is brought to its decimal reading,
            // while the read text passes through textForm.
            if (storage_ == db::ColumnStorage::Decimal) {
                const auto number = db::Value::decimal(trimmed);
                return number ? kNumber + *number->text() : kText + *text;
            }
            return textForm(*text);
        case db::Value::Kind::Null:
        // A text meant for a bytes column keeps its text form, so it never equals an "X" form.
        case db::Value::Kind::Binary:
            return kText + *text;
    }
    return kText + *text;
}

bool StoredColumn::storedAs(const db::Value& meant, const db::Value& read, MeantValues how) const {
    const QString* meantText = meant.text();
    const QString* readText = read.text();
    // In a plain-text column both forms would be "T" plus the unchanged text, so comparing the
    // texts gives the same answer without building forms.
    if (meantText != nullptr && readText != nullptr && holdsPlainText())
        return *meantText == *readText;
    return formOfMeant(meant, how) == formOfRead(read);
}

bool FormHoldsNothing(const QString& form) {
    if (form == kNull) return true;
    // trimmed() drops any whitespace, so "T" followed by tabs counts as holding nothing, while
    // "#0" does not.
    return form.startsWith(kText) && form.mid(1).trimmed().isEmpty();
}

std::vector<StoredColumn> StoredColumns(const db::RowSet& readBack) {
    std::vector<StoredColumn> columns;
    for (qsizetype i = 0; i < readBack.columns.size(); ++i) {
        const auto position = static_cast<std::size_t>(i);
        // Columns beyond the reported storage list are taken as plain.
        const db::ColumnStorage storage = position < readBack.storage.size()
                                              ? readBack.storage[position]
                                              : db::ColumnStorage::Plain;
        columns.emplace_back(storage, readBack.rows, position);
    }
    return columns;
}

}  // namespace bankdir
