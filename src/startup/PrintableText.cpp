#include "startup/PrintableText.h"

namespace bankdir {
namespace {

// The code point at position, a surrogate pair taken whole; moves position past it. A lone
// surrogate is its own code point, which is not printable.
char32_t NextCodePoint(const QString& text, qsizetype& position) {
    const QChar first = text[position++];
    if (first.isHighSurrogate() && position < text.size() && text[position].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[position++]);
    return first.unicode();
}

}  // namespace

QString QuotedForPrinting(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (qsizetype position = 0; position < text.size();) {
        const char32_t codePoint = NextCodePoint(text, position);
        if (codePoint == U'"' || codePoint == U'\\')
            quoted += QLatin1Char('\\') + QChar(static_cast<char16_t>(codePoint));
        else if (QChar::isPrint(codePoint))
            quoted += QString::fromUcs4(&codePoint, 1);
        else
            quoted += QStringLiteral("\\u{%1}").arg(static_cast<uint>(codePoint), 0, 16);
    }
    return quoted + QLatin1Char('"');
}

}  // namespace bankdir
