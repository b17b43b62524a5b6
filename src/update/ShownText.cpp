/*
 * Quotes and escapes an outside value for a message, walking it by Unicode code point so that a
 * surrogate pair counts and prints as one character.
 */
#include "update/ShownText.h"

#include <QList>

namespace bankdir {
namespace {

bool NeedsEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
}

}  // namespace

QString ShownText(const QString& text) {
    QString shown = QStringLiteral("\"");
    qsizetype characters = 0;
    for (const char32_t c : text.toUcs4()) {
        // The count is tested before the character is added, so exactly kShownCharacters
        // characters are shown. The ellipsis appears only when an 81st exists, so an 80-character
        // text ends without it.
        if (characters++ == kShownCharacters) {
            shown += QStringLiteral("…");
            break;
        }
        if (c == U'"' || c == U'\\') {
            shown += QLatin1Char('\\') + QChar(c);
        } else if (c == U'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == U'\t') {
            shown += QStringLiteral("\\t");
        } else if (c == U'\r') {
            shown += QStringLiteral("\\r");
        } else if (NeedsEscape(c)) {
            shown += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown + QLatin1Char('"');
}

}  // namespace bankdir
