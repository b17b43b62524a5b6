#include "db/MdbColumnValue.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

#include "db/Error.h"
#include "db/MdbDate.h"

namespace db {

namespace {

// Decimal columns with more digits than a double holds exactly are read as text.
constexpr int kDoubleDigits = 15;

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
    // The binding cuts text at its buffer's size; a value that fills the buffer may be cut.
    const std::size_t length = std::strlen(boundText);
    if (length + 1 >= mdb.bind_size)
        throw Error(Error::kDriverFailure,
                    QStringLiteral("The Access file %1 has a value in column %2 longer than %3 "
                                   "bytes, more than this reader takes.")
                        .arg(fileName, QString::fromUtf8(column.name))
                        .arg(mdb.bind_size - 2));
    return QString::fromUtf8(boundText, static_cast<qsizetype>(length));
}

}  // namespace

Value mdbColumnValue(const MdbHandle& mdb, const MdbColumn& column, const MdbField& field,
                     const char* boundText, const QString& fileName) {
    // A yes/no column keeps its value in the null mask: "null" there means No. Access reads
    // Yes as -1.
    if (column.col_type == MDB_BOOL) return field.is_null ? 0 : -1;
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
            return static_cast<double>(stored<float>(mdb, field));
        case MDB_DOUBLE:
            return stored<double>(mdb, field);
        case MDB_MONEY:  // whole ten-thousandths
            return static_cast<double>(stored<qint64>(mdb, field)) / 10'000.0;
        case MDB_DATETIME: {
            const auto moment = jetDateTime(stored<double>(mdb, field));
            if (!moment) throw damaged(fileName, column, QStringLiteral("an impossible date"));
            return *moment;
        }
        case MDB_NUMERIC: {
            const QString digits = QString::fromLatin1(boundText);
            if (column.col_prec > kDoubleDigits) return digits;
            bool ok = false;
            const double number = digits.toDouble(&ok);
            if (!ok) throw damaged(fileName, column, QStringLiteral("an unreadable number"));
            return number;
        }
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_REPID:
            return textValue(mdb, column, boundText, fileName);
        default:
            throw Error(Error::kUnsupported,
                        QStringLiteral("The Access file %1 has column %2 of a kind (type %3) "
                                       "that this reader does not read.")
                            .arg(fileName, QString::fromUtf8(column.name))
                            .arg(column.col_type));
    }
}

}  // namespace db
