/*
 * Checks every column definition libmdb read for a table, in order, and throws on the first
 * problem found. checkColumnDefinitions drives the loop. columnProblem checks a column's numbers
 * and place, and compares them with the columns before it. lengthProblem checks the length against
 * the Kind table, and named picks how a message names a column. A type missing from kKinds skips
 * only the length check.
 */
#include "db/MdbColumnDefinitions.h"

#include <optional>

#include "db/Error.h"
#include "db/StatementTemplate.h"

namespace db {
namespace {

// A table has at most 255 columns, deleted ones included until the file is compacted.
constexpr int kMostColumns = 255;
// Jet 4 text holds two bytes per character.
constexpr int kMostTextCharacters = 255;

// One entry of kKinds: the libmdb type code, the name messages use, whether the stored column must
// be fixed-length, and the byte size a fixed kind must have.
struct Kind {
    int type;
    const char* name;
    bool fixed;
    int size;  // of a fixed-length kind
};

// The kinds with a fixed length, and the variable-length kinds whose length is given.
constexpr Kind kKinds[] = {
    {MDB_BOOL, "Yes/No", true, 0},
    {MDB_BYTE, "Byte", true, 1},
    {MDB_INT, "Integer", true, 2},
    {MDB_LONGINT, "Long Integer", true, 4},
    {MDB_MONEY, "Currency", true, 8},
    {MDB_FLOAT, "Single", true, 4},
    {MDB_DOUBLE, "Double", true, 8},
    {MDB_DATETIME, "Date/Time", true, 8},
    {MDB_REPID, "Replication ID", true, 16},
    {MDB_NUMERIC, "Decimal", true, 17},
    {MDB_TEXT, "Text", false, 0},
    {MDB_BINARY, "Binary", false, 0},
    {MDB_MEMO, "Memo", false, 0},
    {MDB_OLE, "OLE Object", false, 0},
};

// Linear search of kKinds. It gives nullptr for a type not listed, and lengthProblem is then never
// called for that column.
const Kind* kindOf(int type) {
    for (const Kind& kind : kKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// i must stay below table.columns' length; readTable checks that this length equals num_cols
// before the checks here run.
MdbColumn& columnAt(const MdbTableDef& table, guint i) {
    return *static_cast<MdbColumn*>(g_ptr_array_index(table.columns, i));
}

// A column as a message names it: its name when that is a plain word, else its number.
QString named(const MdbColumn& column, guint i) {
    const QString name = QString::fromUtf8(column.name);
    return IsRegularIdentifier(name) ? QStringLiteral("'%1'").arg(name)
                                     : QStringLiteral("number %1").arg(i + 1);
}

// What is wrong with the length of column, of a kind this reader knows; nothing when it fits.
std::optional<QString> lengthProblem(const MdbColumn& column, const Kind& kind, bool jet3) {
    const auto wrong = [&] {
        return QStringLiteral("a length of %1 bytes, which a %2 column cannot have")
            .arg(column.col_size)
            .arg(QString::fromLatin1(kind.name));
    };
    // The fixed flag is checked first, so a Text column stored as fixed reports its wrong kind of
    // length, not a wrong size.
    if ((column.is_fixed != 0) != kind.fixed)
        return QStringLiteral("%1 length, which a %2 column cannot have")
            .arg(kind.fixed ? QStringLiteral("a variable") : QStringLiteral("a fixed"),
                 QString::fromLatin1(kind.name));
    if (kind.fixed) return column.col_size == kind.size ? std::nullopt : std::optional(wrong());
    if (kind.type != MDB_TEXT && kind.type != MDB_BINARY) return std::nullopt;
    // A Jet 4 Text column of 50 characters has col_size 100, which is even and at most 510. In a
    // Jet 3 file the same column has 50, at most 255. Memo and OLE columns have no length to
    // check.
    const int bytesPerCharacter = jet3 || kind.type == MDB_BINARY ? 1 : 2;
    const bool fits = column.col_size > 0 && column.col_size % bytesPerCharacter == 0 &&
                      column.col_size <= kMostTextCharacters * bytesPerCharacter;
    return fits ? std::nullopt : std::optional(wrong());
}

// What is wrong with column i beside the columns before it; nothing when all is well.
std::optional<QString> columnProblem(const MdbTableDef& table, guint i, bool jet3,
                                     qsizetype pageSize) {
    const MdbColumn& column = columnAt(table, i);
    // col_num must lie in 0..num_cols-1, and row_col_num must be below 255.
    if (column.col_num < 0 || static_cast<guint>(column.col_num) >= table.num_cols)
        return QStringLiteral("a number outside the table's %1 columns").arg(table.num_cols);
    if (column.row_col_num < 0 || column.row_col_num >= kMostColumns)
        return QStringLiteral("a place in the row outside the row's %1 columns").arg(kMostColumns);
    const Kind* kind = kindOf(column.col_type);
    if (kind) {
        if (auto problem = lengthProblem(column, *kind, jet3)) return problem;
    }
    const bool fixed = column.is_fixed != 0;
    // A fixed value must end within the page size: on a 4096-byte page, an 8-byte Double at offset
    // 4090 ends at 4098 and is refused.
    if (fixed && column.fixed_offset + column.col_size > pageSize)
        return QStringLiteral("a place in the row past the row's end");
    if (!fixed && column.var_col_num >= table.num_var_cols)
        return QStringLiteral("a place outside the row's %1 variable-length values")
            .arg(table.num_var_cols);
    // Each column is compared only with those before it, so a clash is reported once, at the later
    // column. Fixed byte ranges clash when each starts before the other ends: offset 0 size 4 and
    // offset 2 size 2 share bytes. Zero-size Yes/No columns are left out.
    for (guint j = 0; j < i; ++j) {
        const MdbColumn& other = columnAt(table, j);
        QString shared;
        if (other.col_num == column.col_num)
            shared = QStringLiteral("the same number");
        else if (other.row_col_num == column.row_col_num)
            shared = QStringLiteral("the same place in the row");
        else if (!fixed && other.is_fixed == 0 && other.var_col_num == column.var_col_num)
            shared = QStringLiteral("the same variable-length value");
        else if (fixed && other.is_fixed != 0 && column.col_size > 0 && other.col_size > 0 &&
                 column.fixed_offset < other.fixed_offset + other.col_size &&
                 other.fixed_offset < column.fixed_offset + column.col_size)
            shared = QStringLiteral("bytes of the row");
        if (!shared.isEmpty())
            return QStringLiteral("%1 as column %2").arg(shared, named(other, j));
    }
    return std::nullopt;
}

}  // namespace

void checkColumnDefinitions(const MdbTableDef& table, const QString& fileName,
                            const QString& tableName) {
    const MdbHandle& mdb = *table.entry->mdb;
    // Jet 3 text takes one byte per character, so the version sets how lengthProblem measures Text
    // columns.
    const bool jet3 = mdb.f->jet_version == MDB_VER_JET3;
    for (guint i = 0; i < table.num_cols; ++i) {
        if (const auto problem = columnProblem(table, i, jet3, mdb.fmt->pg_size))
            throw Error(Error::kDriverFailure,
                        QStringLiteral("The Access file %1 is damaged: in the definition of "
                                       "table '%2', column %3 has %4.")
                            .arg(fileName, tableName, named(columnAt(table, i), i), *problem));
    }
}

}  // namespace db
