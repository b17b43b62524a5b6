/*
 * Joins the arguments after the program name with blanks, splits that text at blanks and tabs,
 * keeps at most the first maxTokens tokens, and returns the text after the "/" of each kept token
 * that starts with one.
 */
#include "startup/CommandLine.h"

namespace bankdir {

namespace {

bool isSeparator(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringList tokensOf(const QString& text, std::int16_t maxTokens) {
    QStringList tokens;
    qsizetype index = 0;
    while (index < text.size()) {
        if (isSeparator(text[index])) {
            ++index;
            continue;
        }
        // The limit is checked only when a new token begins: for "/A x /B" with maxTokens 2, the
        // tokens "/A" and "x" are kept and only "A" is returned.
        if (tokens.size() >= maxTokens) break;
        const qsizetype start = index;
        while (index < text.size() && !isSeparator(text[index])) ++index;
        tokens.append(text.mid(start, index - start));
    }
    return tokens;
}

}  // namespace

std::optional<QStringList> SplitCommandLine(const QStringList& arguments, std::int16_t maxTokens) {
    const QString commandLine = arguments.mid(1).join(u' ');
    if (commandLine.isEmpty()) return std::nullopt;

    QStringList switches;
    for (const QString& token : tokensOf(commandLine, maxTokens)) {
        if (token.startsWith(u'/')) switches.append(token.mid(1));
    }
    return switches;
}

}  // namespace bankdir
