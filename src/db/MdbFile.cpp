#include "db/MdbFile.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "db/Error.h"
#include "db/MdbApi.h"
#include "db/MdbCodePage.h"
#include "db/MdbColumnDefinitions.h"
#include "db/MdbColumnValue.h"
#include "db/MdbHeader.h"

namespace db {

namespace {

constexpr int kRowOffsetMask = 0x1fff;  // row offsets on a page carry flags in the top bits

Error fileError(const QString& fileName, const QString& what) {
    return Error(Error::kDriverFailure,
                 QStringLiteral("The Access file %1 %2.").arg(fileName, what));
}

// Reads the first bytes of the file and checks them, before libmdb is let near the file.
void checkFile(const QString& path, const QString& fileName) {
    const QFileInfo info(path);
    if (!info.exists()) throw fileError(fileName, QStringLiteral("does not exist"));
    if (info.isDir()) throw fileError(fileName, QStringLiteral("is a folder, not a database file"));
    if (!info.isFile()) throw fileError(fileName, QStringLiteral("is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(fileName, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    const QString problem = mdbHeaderProblem(file.read(kMdbHeaderBytes), file.size());
    if (!problem.isEmpty())
        throw fileError(fileName,
                        QStringLiteral("is not a usable Access database: %1").arg(problem));
}

// libmdb converts stored text to UTF-8 with the converters that mdb_open set up from
// environment variables (Jet 3 text as code page 1252 unless MDB_JET3_CHARSET says otherwise).
// They are replaced here, so the text read never depends on the environment: Jet 4 files hold
// UTF-16, Jet 3 files the Windows code page of the machine that wrote them.
void useTextEncoding(MdbHandle& mdb, int jet3CodePage, const QString& fileName) {
    const QByteArray stored =
        mdb.f->jet_version == MDB_VER_JET3 ? codePageName(jet3CodePage) : QByteArray("UTF-16LE");
    mdb_iconv_close(&mdb);
    mdb.iconv_in = iconv_open("UTF-8", stored.constData());
    mdb.iconv_out = iconv_open(stored.constData(), "UTF-8");
    if (!isOpenConverter(mdb.iconv_in) || !isOpenConverter(mdb.iconv_out))
        throw fileError(fileName, QStringLiteral("cannot be read: this system cannot convert its "
                                                 "text from %1")
                                      .arg(QString::fromLatin1(stored)));
}

struct TableDefDeleter {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDefPtr = std::unique_ptr<MdbTableDef, TableDefDeleter>;

MdbCatalogEntry* findTable(MdbHandle& mdb, const QString& tableName) {
    for (guint i = 0; i < mdb.num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb.catalog, i));
        if (entry->object_type == MDB_TABLE &&
            QString::fromUtf8(entry->object_name).compare(tableName, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

// The columns of table, bound to buffers that libmdb fills with each fetched row's text form.
class BoundColumns {
  public:
    BoundColumns(MdbTableDef& table, std::size_t bufferSize) : table_(table) {
        buffers_.resize(table.num_cols, std::vector<char>(bufferSize, '\0'));
        lengths_.resize(table.num_cols, 0);
        for (guint i = 0; i < table.num_cols; ++i)
            mdb_bind_column(&table, static_cast<int>(i) + 1, buffers_[i].data(), &lengths_[i]);
    }
    ~BoundColumns() {
        for (guint i = 0; i < table_.num_cols; ++i) {
            column(i).bind_ptr = nullptr;
            column(i).len_ptr = nullptr;
        }
    }
    BoundColumns(const BoundColumns&) = delete;
    BoundColumns& operator=(const BoundColumns&) = delete;

    [[nodiscard]] MdbColumn& column(guint i) const {
        return *static_cast<MdbColumn*>(g_ptr_array_index(table_.columns, i));
    }
    [[nodiscard]] const char* text(guint i) const { return buffers_[i].data(); }

  private:
    MdbTableDef& table_;
    std::vector<std::vector<char>> buffers_;
    std::vector<int> lengths_;
};

}  // namespace

struct MdbFile::Handle {
    explicit Handle(MdbHandle* opened) : mdb(opened) {}
    ~Handle() { mdb_close(mdb); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    MdbHandle* mdb;
};

MdbFile::MdbFile(const QString& path, int jet3CodePage) : fileName_(QFileInfo(path).fileName()) {
    checkFile(path, fileName_);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) throw fileError(fileName_, QStringLiteral("cannot be opened as an Access database"));
    handle_ = std::make_unique<Handle>(mdb);
    useTextEncoding(*mdb, jet3CodePage, fileName_);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        throw fileError(fileName_, QStringLiteral("is damaged: its list of tables cannot be read"));
}

MdbFile::~MdbFile() = default;

RowSet MdbFile::readTable(const QString& tableName) const {
    MdbHandle& mdb = *handle_->mdb;
    MdbCatalogEntry* entry = findTable(mdb, tableName);
    if (!entry)
        throw Error(Error::kDriverFailure,
                    QStringLiteral("The Access file %1 has no table named '%2'.")
                        .arg(fileName_, tableName));
    const TableDefPtr table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()) || table->num_cols == 0 ||
        table->columns->len != table->num_cols)
        throw fileError(fileName_,
                        QStringLiteral("is damaged: the definition of table '%1' cannot be read")
                            .arg(tableName));
    checkColumnDefinitions(*table, fileName_, tableName);

    const BoundColumns columns(*table, mdb.bind_size);
    RowSet result;
    for (guint i = 0; i < table->num_cols; ++i)
        result.columns << QString::fromUtf8(columns.column(i).name);

    const std::size_t declaredRows = table->num_rows;
    std::vector<MdbField> fields(table->num_cols);
    mdb_rewind_table(table.get());
    // A damaged page map could offer more rows than declared; stop one past the count.
    while (result.rows.size() <= declaredRows && mdb_fetch_row(table.get())) {
        // The binding leaves an empty text both for NULL and for an empty string; the row's
        // null mask tells them apart.
        int rowStart = 0;
        std::size_t rowSize = 0;
        if (mdb_find_row(&mdb, static_cast<int>(table->cur_row) - 1, &rowStart, &rowSize) != 0 ||
            mdb_crack_row(table.get(), rowStart & kRowOffsetMask, rowSize, fields.data()) < 0)
            throw fileError(fileName_, QStringLiteral("is damaged: a row of table '%1' cannot "
                                                      "be read")
                                           .arg(tableName));
        Row row(table->num_cols);
        for (guint i = 0; i < table->num_cols; ++i) {
            const MdbField& field = fields[i];
            const auto index = static_cast<guint>(field.colnum);
            if (index >= table->num_cols) throw fileError(fileName_, QStringLiteral("is damaged"));
            // The first failure of a column is kept; its values stay null from there on.
            if (result.unreadable.contains(index)) continue;
            try {
                row[index] = mdbColumnValue(mdb, columns.column(index), field, columns.text(index),
                                            fileName_);
            } catch (const Error& reason) {
                result.unreadable.emplace(index, reason);
            }
        }
        result.rows.push_back(std::move(row));
    }
    if (result.rows.size() != declaredRows)
        throw fileError(fileName_, QStringLiteral("is damaged or truncated: table '%1' declares "
                                                  "%2 rows, but %3 could be read")
                                       .arg(tableName)
                                       .arg(declaredRows)
                                       .arg(result.rows.size()));
    return result;
}

}  // namespace db
