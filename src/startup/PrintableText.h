#pragma once

#include <QString>

namespace bankdir {

// How the program prints a text that came from outside (a company key, a database, folder or
// file name, a server's message), so that it can neither hide nor forge a part of a line, nor
// reach the terminal as a control sequence. Every character that is not printable stands as
// \u{hex}: C0 and C1 controls, DEL, line and paragraph separators, format characters such as the
// bidirectional overrides, unassigned code points and lone surrogates.

// text in double quotes, a quote and a backslash inside with a backslash before them.
QString QuotedForPrinting(const QString& text);

// text as it is where every character is printable; otherwise escaped as above, unquoted. For a
// name printed where the line's layout already shows where it ends.
QString EscapedForPrinting(const QString& text);

// A message as one line: each line break (CRLF, LF or CR) becomes one blank, the way the
// program's own texts break their lines, and the rest is escaped as above.
QString PrintableLine(const QString& text);

// text as one word of a POSIX shell command line: as it is when it holds only characters that
// no shell treats specially, otherwise in single quotes, each ' inside written as '\''.
QString QuotedForShell(const QString& text);

}  // namespace bankdir
