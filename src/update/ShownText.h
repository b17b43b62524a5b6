#pragma once

#include <QString>

namespace bankdir {

// text as a message shows a value that came from outside: in double quotes, cut after
// kShownCharacters with "…", and every character that could break or disguise the line (C0 and
// C1 controls, DEL, line and paragraph separators, bidirectional controls, the quote and the
// backslash) escaped as \n, \t, \", \\ or \u{XXXX}.
QString ShownText(const QString& text);

inline constexpr qsizetype kShownCharacters = 80;

}  // namespace bankdir
