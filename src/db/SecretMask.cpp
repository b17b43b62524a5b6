#include "db/SecretMask.h"

#include "db/ConnectionString.h"

namespace db {
namespace {

const QString kMask = QStringLiteral("****");

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Whether the appearance of secret at text[at] stands alone: where the secret begins or ends
// with a word character, the neighbour on that side must not be one.
bool standsAlone(const QString& text, qsizetype at, const QString& secret) {
    const qsizetype end = at + secret.size();
    const bool freeBefore =
        !isWordCharacter(secret.front()) || at == 0 || !isWordCharacter(text[at - 1]);
    const bool freeAfter =
        !isWordCharacter(secret.back()) || end == text.size() || !isWordCharacter(text[end]);
    return freeBefore && freeAfter;
}

}  // namespace

QString maskSecret(const QString& text, const QString& secret) {
    if (secret.isEmpty()) return text;
    QString source = text;
    // A driver that echoes its connection string shows the value as it was handed over.
    const QString quoted = quoteConnectionValue(secret);
    if (quoted != secret) source.replace(quoted, kMask);

    QString masked;
    qsizetype copiedUpTo = 0;
    qsizetype at = source.indexOf(secret);
    while (at >= 0) {
        if (standsAlone(source, at, secret)) {
            masked += QStringView(source).mid(copiedUpTo, at - copiedUpTo);
            masked += kMask;
            copiedUpTo = at + secret.size();
            at = source.indexOf(secret, copiedUpTo);
        } else {
            at = source.indexOf(secret, at + 1);
        }
    }
    masked += QStringView(source).mid(copiedUpTo);
    return masked;
}

}  // namespace db
