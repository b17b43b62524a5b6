#pragma once

#include <QString>

#include "db/MdbApi.h"
#include "db/Value.h"

namespace db {

// One column of the row that libmdb has just fetched, as a db::Value. field is the column's part
// of the row on the handle's current page (from mdb_crack_row); boundText is what libmdb's
// column binding made of it. A memo is read whole, however long. Throws db::Error naming
// fileName and the column when the stored value is damaged or of a kind this reader does not
// handle (OLE object, binary, attachment).
Value mdbColumnValue(MdbHandle& mdb, const MdbColumn& column, const MdbField& field,
                     const char* boundText, const QString& fileName);

}  // namespace db
