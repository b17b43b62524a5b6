/*
 * Serialises the outcome of reading a table into one byte array and back again. The layout is a
 * tag byte, then either the rows or an error, then kEndMark. encodeMdbReply writes either form
 * through encode. decodeMdbReply gives no value for a reply that is garbled, short or followed by
 * extra bytes, and it throws the Error a failure reply carries. Both sides fix the QDataStream
 * version at Qt 6.0, so the byte layout matches.
 */
#include "db/MdbReply.h"

#include <QDataStream>
#include <QIODevice>

namespace db {

namespace {

enum class Tag : quint8 { Rows = 'R', Failure = 'F' };
constexpr quint32 kEndMark = 0x454e4421;  // proves the reply arrived whole

// A value is its Kind as one byte, then that kind's payload; readValue must read each kind in this
// same form.
QDataStream& operator<<(QDataStream& out, const Value& value) {
    out << static_cast<quint8>(value.kind());
    switch (value.kind()) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Text:
            out << *value.text();
            break;
        case Value::Kind::Boolean:
            out << *value.boolean();
            break;
        case Value::Kind::Integer:
            // Integers always travel as 64 bits, whatever the value's own width, and readValue
            // reads them back as 64 bits.
            out << static_cast<qint64>(*value.integer());
            break;
        case Value::Kind::Single:
            out << *value.single();
            break;
        case Value::Kind::Real:
            out << *value.real();
            break;
        case Value::Kind::DateTime:
            // Access keeps date-times to the millisecond at most.
            out << *value.dateTime();
            break;
        case Value::Kind::Binary:
            out << *value.bytes();
            break;
    }
    return out;
}

// Returns false for a kind byte that names no Kind, so decodeMdbReply stops instead of reading the
// rest out of step.
bool readValue(QDataStream& in, Value& value) {
    quint8 kind = 0;
    in >> kind;
    switch (static_cast<Value::Kind>(kind)) {
        case Value::Kind::Null:
            value = Value();
            return true;
        case Value::Kind::Text: {
            QString text;
            in >> text;
            value = std::move(text);
            return true;
        }
        case Value::Kind::Boolean: {
            bool yes = false;
            in >> yes;
            value = Value(yes);
            return true;
        }
        case Value::Kind::Integer: {
            qint64 number = 0;
            in >> number;
            value = static_cast<std::int64_t>(number);
            return true;
        }
        case Value::Kind::Single: {
            float number = 0;
            in >> number;
            value = Value(number);
            return true;
        }
        case Value::Kind::Real: {
            double number = 0;
            in >> number;
            value = number;
            return true;
        }
        case Value::Kind::DateTime: {
            QDateTime moment;
            in >> moment;
            value = std::move(moment);
            return true;
        }
        case Value::Kind::Binary: {
            QByteArray bytes;
            in >> bytes;
            value = Value(std::move(bytes));
            return true;
        }
    }
    return false;
}

// write supplies the body, with the tag before it and kEndMark after it, so both reply forms share
// one frame.
template <typename Write>
QByteArray encode(Tag tag, Write write) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << static_cast<quint8>(tag);
    write(out);
    out << kEndMark;
    return bytes;
}

QDataStream& operator<<(QDataStream& out, const Error& error) {
    return out << static_cast<qint32>(error.number()) << error.description();
}

Error readError(QDataStream& in) {
    qint32 number = 0;
    QString description;
    in >> number >> description;
    return {number, description};
}

}  // namespace

QByteArray encodeMdbReply(const RowSet& rows) {
    return encode(Tag::Rows, [&](QDataStream& out) {
        out << rows.columns << static_cast<quint64>(rows.rows.size());
        for (const Row& row : rows.rows)
            for (const Value& value : row) out << value;
        out << static_cast<quint32>(rows.unreadable.size());
        for (const auto& [column, reason] : rows.unreadable)
            out << static_cast<qint64>(column) << reason;
    });
}

QByteArray encodeMdbReply(const Error& error) {
    return encode(Tag::Failure, [&](QDataStream& out) { out << error; });
}

std::optional<RowSet> decodeMdbReply(const QByteArray& reply) {
    QDataStream in(reply);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 tag = 0;
    in >> tag;
    quint32 endMark = 0;
    // A failure reply is thrown only when it was read whole; a cut one gives no value, like any
    // other garbled reply.
    if (static_cast<Tag>(tag) == Tag::Failure) {
        const Error error = readError(in);
        in >> endMark;
        if (in.status() != QDataStream::Ok || endMark != kEndMark) return {};
        throw error;
    }
    if (static_cast<Tag>(tag) != Tag::Rows) return {};
    RowSet rows;
    quint64 rowCount = 0;
    in >> rows.columns >> rowCount;
    const auto width = static_cast<std::size_t>(rows.columns.size());
    // Each value takes at least one byte, which bounds a garbled count.
    if (in.status() != QDataStream::Ok ||
        rowCount * std::max<std::size_t>(width, 1) > static_cast<quint64>(reply.size()))
        return {};
    // The bound above limits this reserve to a count the reply can hold. For example, 1000 rows of
    // 5 columns need at least 5000 bytes, so a 4000-byte reply that claims them was already
    // refused.
    rows.rows.reserve(rowCount);
    for (quint64 r = 0; r < rowCount; ++r) {
        Row row(width);
        for (Value& value : row)
            if (!readValue(in, value)) return {};
        rows.rows.push_back(std::move(row));
    }
    quint32 unreadableCount = 0;
    in >> unreadableCount;
    // The loop stops once the stream fails, and the status check after it then rejects the reply.
    // A column index outside the columns read also rejects the reply.
    for (quint32 i = 0; i < unreadableCount && in.status() == QDataStream::Ok; ++i) {
        qint64 column = -1;
        in >> column;
        Error reason = readError(in);
        if (column < 0 || column >= rows.columns.size()) return {};
        rows.unreadable.emplace(static_cast<qsizetype>(column), std::move(reason));
    }
    in >> endMark;
    // The !in.atEnd() test rejects bytes after the end mark, so a reply must be exactly one frame.
    if (in.status() != QDataStream::Ok || endMark != kEndMark || !in.atEnd()) return {};
    return rows;
}

}  // namespace db
