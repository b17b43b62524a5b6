#include "startup/PrintableText.h"

#include <QRegularExpression>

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

// QChar::isPrint counts the line and paragraph separators as printable; a terminal may break
// the line at them.
bool IsPrintable(char32_t codePoint) {
    const QChar::Category category = QChar::category(codePoint);
    return QChar::isPrint(codePoint) && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}

// text with each unprintable character as \u{hex}; with quoted, also a backslash before each
// quote and backslash.
QString Escaped(const QString& text, bool quoted) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype position = 0; position < text.size();) {
        const char32_t codePoint = NextCodePoint(text, position);
        if (quoted && (codePoint == U'"' || codePoint == U'\\'))
            escaped += QLatin1Char('\\') + QChar(static_cast<char16_t>(codePoint));
        else if (IsPrintable(codePoint))
            escaped += QString::fromUcs4(&codePoint, 1);
        else
            escaped += QStringLiteral("\\u{%1}").arg(static_cast<uint>(codePoint), 0, 16);
    }
    return escaped;
}

}  // namespace

QString QuotedForPrinting(const QString& text) {
    return QLatin1Char('"') + Escaped(text, true) + QLatin1Char('"');
}

QString EscapedForPrinting(const QString& text) {
    return Escaped(text, false);
}

QString PrintableLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return Escaped(QString(text).replace(lineBreak, QStringLiteral(" ")), false);
}

QString QuotedForShell(const QString& text) {
    // \A and \z: $ would also match before a final line break.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_@%+=:,./-]+\\z"));
    if (plain.match(text).hasMatch()) return text;
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

}  // namespace bankdir
