#pragma once

#include <QString>

namespace db {

// text with every appearance of secret that stands for it replaced by "****": the secret as a
// connection-string value (plain or in ODBC's {...} form) and the secret as a whole word. An
// appearance inside a longer word or number stays, so that a short password does not garble
// the rest of a message ("port 5432" stays as it is when the password is "2").
QString maskSecret(const QString& text, const QString& secret);

}  // namespace db
