#pragma once

#include <QByteArray>
#include <optional>

#include "db/Backend.h"
#include "db/Error.h"

namespace db {

// The answer the reading process hands back to the program: the rows it read, or the error it
// met, as bytes.
QByteArray encodeMdbReply(const RowSet& rows);
QByteArray encodeMdbReply(const Error& error);

// The rows of a complete reply; a reply carrying an error throws that error. No value when the
// reply is cut short or garbled (the reading process died on the way).
std::optional<RowSet> decodeMdbReply(const QByteArray& reply);

}  // namespace db
