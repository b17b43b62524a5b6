/*
 * Parses and writes back connection strings made of "key=value" pairs separated by semicolons,
 * with the brace quoting that drivers use. parse walks the text once: each key runs up to "=", and
 * each value is either a braced run read by readBraced or plain text up to the next semicolon.
 * Pieces with no "=" or an empty key are dropped. Lookups compare keys without letter case and
 * return the first matching pair, so a repeated key later in the string is ignored. toText and
 * quoteConnectionValue brace the values that needsQuoting picks out.
 */
#include "db/ConnectionString.h"

#include <QStringList>

namespace db {
namespace {

bool needsQuoting(const QString& value) {
    // Example: "a;b" would otherwise split into two pieces, so it is written "{a;b}".
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
           value.contains(QLatin1Char('}')) || value.startsWith(QLatin1Char(' ')) ||
           value.endsWith(QLatin1Char(' '));
}

QString braced(const QString& value) {
    QString inner = value;
    // Doubling lets readBraced read "}}" back as one "}": "x}y" is written "{x}}y}".
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// Reads a {...} value starting at text[at] == '{'; returns the unquoted value and moves at
// past the closing brace. An unclosed brace takes the rest of the text.
QString readBraced(const QString& text, qsizetype& at) {
    QString value;
    ++at;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == QLatin1Char('}')) {
            // A doubled brace is a literal one: "{a}}b}" reads as "a}b".
            if (at + 1 < text.size() && text[at + 1] == QLatin1Char('}')) {
                value += c;
                at += 2;
                continue;
            }
            ++at;
            return value;
        }
        value += c;
        ++at;
    }
    return value;
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const auto equals = text.indexOf(QLatin1Char('='), at);
        const auto semicolon = text.indexOf(QLatin1Char(';'), at);
        // A semicolon before the next "=" ends a keyless piece: in "junk;Uid=x" the scan skips to
        // just after "junk;".
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A piece without "=" carries no key; skip it.
            if (semicolon < 0) break;
            at = semicolon + 1;
            continue;
        }
        Pair pair{text.mid(at, equals - at).trimmed(), {}};
        at = equals + 1;
        // Blanks after "=" are skipped only to look for a brace; an unbraced value keeps them, so
        // "Uid= x" gives " x".
        qsizetype firstNonBlank = at;
        while (firstNonBlank < text.size() && text[firstNonBlank] == QLatin1Char(' '))
            ++firstNonBlank;
        if (firstNonBlank < text.size() && text[firstNonBlank] == QLatin1Char('{')) {
            at = firstNonBlank;
            pair.value = readBraced(text, at);
            // Anything between the closing brace and the next semicolon is dropped: "Pwd={a}b;"
            // gives "a".
            const auto next = text.indexOf(QLatin1Char(';'), at);
            at = next < 0 ? text.size() : next + 1;
        } else {
            const auto next = text.indexOf(QLatin1Char(';'), at);
            const auto end = next < 0 ? text.size() : next;
            pair.value = text.mid(at, end - at);
            // With no semicolon left, at ends one past the text's size, which also ends the loop.
            at = end + 1;
        }
        // A piece such as "=x" has an empty key and is dropped.
        if (!pair.key.isEmpty()) result.pairs_.push_back(std::move(pair));
    }
    return result;
}

bool ConnectionString::contains(const QString& key) const {
    for (const Pair& pair : pairs_)
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ConnectionString::value(const QString& key) const {
    for (const Pair& pair : pairs_)
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0) return pair.value;
    return {};
}

QString ConnectionString::toText() const {
    QStringList pieces;
    for (const Pair& pair : pairs_) {
        // Driver names hold blanks; drivers expect them braced.
        const bool isDriver = pair.key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0;
        pieces << pair.key + QLatin1Char('=') +
                      (isDriver ? braced(pair.value) : quoteConnectionValue(pair.value));
    }
    return pieces.join(QLatin1Char(';'));
}

QString ConnectionString::describeTarget() const {
    // A Data Source key takes precedence over Server and Database.
    if (contains(QStringLiteral("Data Source")))
        return QStringLiteral("file \"%1\"").arg(value(QStringLiteral("Data Source")));
    return QStringLiteral("server \"%1\", database \"%2\"")
        .arg(value(QStringLiteral("Server")), value(QStringLiteral("Database")));
}

QString quoteConnectionValue(const QString& value) {
    return needsQuoting(value) ? braced(value) : value;
}

}  // namespace db
