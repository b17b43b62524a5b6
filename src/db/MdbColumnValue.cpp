#include "db/MdbColumnValue.h"

#include <QtEndian>
#include <cstring>

#include "db/Error.h"
#include "db/MdbDate.h"

namespace db {

namespace {

constexpr quint32 kMemoLengthMask = 0x00ffffff;
// Stored text (UTF-16, compressed Unicode or a Windows code page) takes at least a third as many
// bytes as its UTF-8 form.
constexpr std::size_t kUtf8BytesPerStoredByte = 3;
constexpr quint64 kCurrencyScale = 10'000;

// Byte size a fixed-size column's value must have; 0 for variable-size columns.
int fixedSize(int type) {
    switch (type) {
        case MDB_BYTE:
            return 1;
        case MDB_INT:
            return 2;
        case MDB_LONGINT:
        case MDB_FLOAT:
            return 4;
        case MDB_MONEY:
        case MDB_DOUBLE:
        case MDB_DATETIME:
            return 8;
        default:
            return 0;
    }
}

template <typename T>
T stored(const MdbHandle& mdb, const MdbField& field) {
    return qFromLittleEndian<T>(mdb.pg_buf + field.start);
}

Error damaged(const QString& fileName, const MdbColumn& column, const QString& what) {
    return Error(Error::kDriverFailure,
                 QStringLiteral("The Access file %1 is damaged: column %2 holds %3.")
                     .arg(fileName, QString::fromUtf8(column.name), what));
}

Value textValue(const MdbHandle& mdb, const MdbColumn& column, const char* boundText,
                const QString& fileName) {
    // A text column holds at most 255 characters, far less than the binding's buffer: a value
    // that fills the buffer is damaged.
    const std::size_t length = std::strlen(boundText);
    if (length + 1 >= mdb.bind_size)
        throw damaged(fileName, column, QStringLiteral("a text longer than a text column takes"));
    return QString::fromUtf8(boundText, static_cast<qsizetype>(length));
}

// A memo's text whole. The binding cuts text at its buffer's size; a memo that filled the
// buffer is converted again with room for all of it.
Value memoValue(MdbHandle& mdb, const MdbColumn& column, const MdbField& field,
                const char* boundText, const QString& fileName) {
    const std::size_t length = std::strlen(boundText);
    if (length + 1 < mdb.bind_size)
        return QString::fromUtf8(boundText, static_cast<qsizetype>(length));
    if (field.siz < MDB_MEMO_OVERHEAD || field.start < 0 ||
        field.start + field.siz > mdb.fmt->pg_size)
        throw damaged(fileName, column, QStringLiteral("a memo of the wrong size"));
    // The memo's header: its stored length in bytes, under flags in the top byte.
    const quint32 storedBytes = stored<quint32>(mdb, field) & kMemoLengthMask;
    const std::size_t boundSize = mdb.bind_size;
    mdb_set_bind_size(&mdb, static_cast<std::size_t>(storedBytes) * kUtf8BytesPerStoredByte + 1);
    char* whole = mdb_col_to_string(&mdb, mdb.pg_buf, field.start, MDB_MEMO, field.siz);
    mdb_set_bind_size(&mdb, boundSize);
    QString text = QString::fromUtf8(whole);
    g_free(whole);
    return text;
}

// Currency: whole ten-thousandths, kept exactly.
Value currencyValue(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(tenThousandths) : static_cast<quint64>(tenThousandths);
    const QString digits =
        (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / kCurrencyScale) +
        QLatin1Char('.') +
        QStringLiteral("%1").arg(magnitude % kCurrencyScale, 4, 10, QLatin1Char('0'));
    return *Value::decimal(digits);
}

}  // namespace

Value mdbColumnValue(MdbHandle& mdb, const MdbColumn& column, const MdbField& field,
                     const char* boundText, const QString& fileName) {
    // A yes/no column keeps its value in the null mask: "null" there means No.
    if (column.col_type == MDB_BOOL) return Value(!field.is_null);
    if (field.is_null) return {};

    if (const int size = fixedSize(column.col_type); size != 0) {
        if (field.siz != size || field.start < 0 || field.start + size > mdb.fmt->pg_size)
            throw damaged(fileName, column, QStringLiteral("a value of the wrong size"));
    }
    switch (column.col_type) {
        case MDB_BYTE:
            return stored<quint8>(mdb, field);
        case MDB_INT:
            return stored<qint16>(mdb, field);
        case MDB_LONGINT:
            return stored<qint32>(mdb, field);
        case MDB_FLOAT:
            return Value(stored<float>(mdb, field));
        case MDB_DOUBLE:
            return stored<double>(mdb, field);
        case MDB_MONEY:
            return currencyValue(stored<qint64>(mdb, field));
        case MDB_DATETIME: {
            const auto moment = jetDateTime(stored<double>(mdb, field));
            if (!moment) throw damaged(fileName, column, QStringLiteral("an impossible date"));
            return *moment;
        }
        case MDB_NUMERIC: {
            auto number = Value::decimal(QString::fromLatin1(boundText));
            if (!number) throw damaged(fileName, column, QStringLiteral("an unreadable number"));
            return std::move(*number);
        }
        case MDB_TEXT:
        case MDB_REPID:
            return textValue(mdb, column, boundText, fileName);
        case MDB_MEMO:
            return memoValue(mdb, column, field, boundText, fileName);
        default:
            throw Error(Error::kUnsupported,
                        QStringLiteral("The Access file %1 has column %2 of a kind (type %3) "
                                       "that this reader does not read.")
                            .arg(fileName, QString::fromUtf8(column.name))
                            .arg(column.col_type));
    }
}

}  // namespace db
