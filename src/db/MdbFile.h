#pragma once

#include <QString>
#include <memory>

#include "db/Backend.h"

namespace db {

// An Access database file (.mdb) opened read-only through libmdb. The file's header is checked
// before libmdb reads it; every failure throws db::Error whose description names the file by its
// name alone. libmdb can still crash or print on a damaged file: use it inside
// readInChildProcess. Text of an Access 97 (Jet 3) file is read in the Windows code page
// jet3CodePage.
class MdbFile {
  public:
    MdbFile(const QString& path, int jet3CodePage);
    ~MdbFile();
    MdbFile(const MdbFile&) = delete;
    MdbFile& operator=(const MdbFile&) = delete;

    [[nodiscard]] const QString& fileName() const { return fileName_; }

    // Every column (names as stored) and every row of the table named tableName, found
    // without regard to letter case. A column with a value that cannot be read (damaged, or of
    // a kind this reader does not read) is null in every row and named in the result's
    // unreadable columns.
    [[nodiscard]] RowSet readTable(const QString& tableName) const;

  private:
    struct Handle;
    QString fileName_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace db
