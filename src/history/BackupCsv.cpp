#include "history/BackupCsv.h"

#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "db/Error.h"
#include "history/FileError.h"
#include "startup/PrintableText.h"

namespace bankdir {
namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
constexpr auto kLineEnd = "\r\n";

// Appends text in quotes, each quote inside doubled.
void appendQuoted(QString& out, const QString& text) {
    out += QLatin1Char('"');
    if (text.contains(QLatin1Char('"')))
        out += QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    else
        out += text;
    out += QLatin1Char('"');
}

// The shortest text that reads back as the same double (sign of -0.0 included), always with a
// point, an exponent or a name (inf, nan), so that it never reads back as a whole number.
QString realText(double number) {
    char buffer[64];
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), number).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (std::isfinite(number) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The field of a value other than text.
QString fieldText(const db::Value& value) {
    switch (value.kind()) {
        case db::Value::Kind::Null:
        case db::Value::Kind::Text:
            return {};
        case db::Value::Kind::Boolean:
            return *value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
        case db::Value::Kind::Integer:
            return QString::number(*value.integer());
        case db::Value::Kind::Single:
            // Every single-precision number is a double; its digits as one read back exactly.
            return realText(static_cast<double>(*value.single()));
        case db::Value::Kind::Real:
            return realText(*value.real());
        case db::Value::Kind::DateTime: {
            const QDateTime& moment = *value.dateTime();
            QString text = moment.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                           moment.time().toString(QStringLiteral("HH:mm:ss.zzz"));
            // Below the millisecond: nine digits in all.
            if (const auto nanoseconds = value.subMillisecondNanoseconds(); nanoseconds != 0)
                text += QStringLiteral("%1").arg(nanoseconds, 6, 10, QLatin1Char('0'));
            return text;
        }
        case db::Value::Kind::Binary:
            return QStringLiteral("0x") + QString::fromLatin1(value.bytes()->toHex());
    }
    return {};
}

// Appends one record: the fields separated by commas, then the line end.
template <typename Fields, typename AppendField>
void appendRecord(QString& out, const Fields& fields, AppendField appendField) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += QLatin1Char(',');
        first = false;
        appendField(field);
    }
    out += QLatin1String(kLineEnd);
}

db::Error damaged(qsizetype lineNumber, const QString& reason) {
    return {kFileAccessError, QStringLiteral("line %1: %2").arg(lineNumber).arg(reason)};
}

// One field as read: its text, and whether it was quoted (text) or bare (null, number, date).
struct Field {
    QString text;
    bool quoted = false;
};

// Splits CSV text into records of fields; line counts from 1 and follows line breaks inside
// quoted fields, so messages name the line an editor shows.
class CsvReader {
  public:
    explicit CsvReader(QString text) : text_(std::move(text)) {}

    [[nodiscard]] bool atEnd() const { return position_ >= text_.size(); }
    [[nodiscard]] qsizetype line() const { return line_; }

    std::vector<Field> record() {
        std::vector<Field> fields;
        for (;;) {
            fields.push_back(atChar(u'"') ? quotedField() : bareField());
            if (atChar(u',')) {
                ++position_;
                continue;
            }
            if (lineEnd()) return fields;
            if (atEnd())
                throw damaged(line_, QStringLiteral("the file ends in the middle of a row"));
            throw damaged(line_, QStringLiteral("unexpected character after a quoted field"));
        }
    }

  private:
    [[nodiscard]] bool atChar(char16_t c) const { return !atEnd() && text_[position_] == c; }

    bool lineEnd() {
        if (text_.mid(position_, 2) == QLatin1String(kLineEnd)) {
            position_ += 2;
        } else if (atChar(u'\n')) {
            ++position_;
        } else {
            return false;
        }
        ++line_;
        return true;
    }

    Field quotedField() {
        const qsizetype startLine = line_;
        Field field{{}, true};
        ++position_;
        for (;;) {
            if (atEnd()) throw damaged(startLine, QStringLiteral("a quoted field is not closed"));
            const QChar c = text_[position_++];
            if (c == u'"') {
                if (!atChar(u'"')) return field;
                ++position_;
            } else if (c == u'\n') {
                ++line_;
            }
            field.text += c;
        }
    }

    Field bareField() {
        Field field;
        while (!atEnd() && !atChar(u',') && !atChar(u'\n') && !atChar(u'\r')) {
            if (atChar(u'"'))
                throw damaged(line_, QStringLiteral("a quote inside a field that is not quoted"));
            field.text += text_[position_++];
        }
        return field;
    }

    QString text_;
    qsizetype position_ = 0;
    qsizetype line_ = 1;
};

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsLowerHexDigit(QChar c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f');
}

// Whether text is 0x and pairs of lower-case hex digits, however many: checked character by
// character, as a value may be megabytes long.
bool IsBytesForm(const QString& text) {
    return text.startsWith(QLatin1String("0x")) && text.size() % 2 == 0 &&
           std::all_of(text.begin() + 2, text.end(), IsLowerHexDigit);
}

bool IsWholeNumberForm(const QString& text) {
    const auto digits = text.begin() + (text.startsWith(u'-') ? 1 : 0);
    return digits != text.end() && std::all_of(digits, text.end(), IsDigit);
}

// Whether text has the layout of yyyy-MM-ddTHH:mm:ss.zzz, with six more digits or none.
bool IsDateTimeForm(const QString& text) {
    static const QLatin1String layout("dddd-dd-ddTdd:dd:dd.ddddddddd");
    if (text.size() != 23 && text.size() != layout.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (layout[i] == u'd' ? !IsDigit(text[i]) : text[i] != layout[i]) return false;
    return true;
}

// The start of a field too long to show whole, in quotes, escaped.
QString Shown(const QString& text) {
    constexpr qsizetype kShown = 40;
    return QuotedForPrinting(text.left(kShown)) +
           (text.size() > kShown ? QStringLiteral(" (%1 characters in all)").arg(text.size())
                                 : QString());
}

db::Value bareValue(const QString& text, qsizetype lineNumber) {
    if (text.isEmpty()) return {};
    if (IsBytesForm(text)) return db::Value(QByteArray::fromHex(text.mid(2).toLatin1()));
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return db::Value(text == QLatin1String("true"));
    if (IsWholeNumberForm(text)) {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (ok) return {static_cast<std::int64_t>(number)};
    } else if (IsDateTimeForm(text)) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
        const auto subMillisecond = static_cast<std::uint32_t>(text.mid(23).toUInt());
        if (date.isValid() && time.isValid()) return {QDateTime(date, time), subMillisecond};
    } else {
        // from_chars keeps what a locale-aware reading may lose: the sign of -0.0, inf, nan.
        const QByteArray latin1 = text.toLatin1();
        double number = 0;
        const auto [end, error] =
            std::from_chars(latin1.constData(), latin1.constData() + latin1.size(), number);
        if (error == std::errc() && end == latin1.constData() + latin1.size()) return {number};
    }
    throw damaged(lineNumber, QStringLiteral("%1 is neither a number nor a date-time (text "
                                             "values are quoted)")
                                  .arg(Shown(text)));
}

}  // namespace

QByteArray WriteBackupCsv(const db::RowSet& table) {
    // The whole file as one text, turned into UTF-8 once: a company's directory is small.
    QString text;
    appendRecord(text, table.columns,
                 [&text](const QString& column) { appendQuoted(text, column); });
    for (const db::Row& row : table.rows) {
        appendRecord(text, row, [&text](const db::Value& value) {
            if (value.kind() == db::Value::Kind::Text)
                appendQuoted(text, *value.text());
            else
                text += fieldText(value);
        });
    }
    return text.toUtf8();
}

db::RowSet ReadBackupCsv(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        throw db::Error(kFileAccessError, QStringLiteral("it is not UTF-8 text"));
    CsvReader reader(std::move(text));
    if (reader.atEnd())
        throw damaged(1, QStringLiteral("the header line of column names is missing"));

    db::RowSet table;
    for (const Field& field : reader.record()) {
        if (field.text.isEmpty()) throw damaged(1, QStringLiteral("a column name is empty"));
        table.columns << field.text;
    }
    while (!reader.atEnd()) {
        const qsizetype lineNumber = reader.line();
        const std::vector<Field> fields = reader.record();
        if (std::ssize(fields) != table.columns.size())
            throw damaged(lineNumber, QStringLiteral("%1 fields where the header names %2 columns")
                                          .arg(fields.size())
                                          .arg(table.columns.size()));
        db::Row row;
        row.reserve(fields.size());
        for (const Field& field : fields)
            row.push_back(field.quoted ? db::Value(field.text) : bareValue(field.text, lineNumber));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace bankdir
