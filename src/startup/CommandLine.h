#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>

namespace bankdir {

// The command-line switches: of the first maxTokens tokens of the command line (separated by
// blanks and tabs, no quoting), each one that begins with "/" gives the text after that "/".
// No list when the command line is empty. arguments is the program's argument list, program
// name first; the command line is the other arguments joined with one blank each.
std::optional<QStringList> SplitCommandLine(const QStringList& arguments, std::int16_t maxTokens);

}  // namespace bankdir
