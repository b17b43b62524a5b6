#pragma once

#include <QString>

namespace bankdir {

// text in double quotes as it may be printed whatever it holds: a quote and a backslash inside
// get a backslash before them, and every character that is not printable (line breaks, control
// characters, unassigned code points) stands as \u{hex}, so that a value read from outside can
// neither hide nor forge a part of a line.
QString QuotedForPrinting(const QString& text);

}  // namespace bankdir
