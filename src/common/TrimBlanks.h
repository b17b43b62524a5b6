#pragma once

#include <QString>

namespace bankdir {

// text without the blanks at either end, as the accounting system trims its texts: only the
// blank " " counts; tabs and line breaks stay.
inline QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace bankdir
