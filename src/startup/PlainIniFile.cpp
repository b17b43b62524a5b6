/*
 * Parses a name=value settings file into a flat list of (section, name, value) entries in file
 * order, and answers lookups by searching that list linearly. read turns a missing or unreadable
 * file, or the first line of no known form, into a db::Error naming the file and that line.
 * Settings that come before any header belong to the section with an empty name.
 */
#include "startup/PlainIniFile.h"

#include <QStringList>
#include <optional>

#include "db/Error.h"
#include "startup/SettingsFile.h"

namespace bankdir {

namespace {

bool isComment(const QString& line) {
    return line.startsWith(u';') || line.startsWith(u'#');
}

// A value as written after "=", already trimmed: a quoted value loses its outer quotes only.
// No value when an opening quote has no closing one.
std::optional<QString> unquoted(const QString& written) {
    if (!written.startsWith(u'"')) return written;
    // Example: "\"  x \"" gives "  x ", while a lone "\"" or "\"abc" gives no value. A value that
    // does not start with a quote, such as x"y", is kept whole.
    if (written.size() < 2 || !written.endsWith(u'"')) return std::nullopt;
    return written.mid(1, written.size() - 2);
}

}  // namespace

PlainIniFile PlainIniFile::read(const QString& path, const QString& kind) {
    const QString named = QStringLiteral("The %1 %2").arg(kind, SettingsFileName(path));
    const SettingsFileContent content = ReadSettingsFile(path);
    if (content.state == SettingsFileContent::State::Missing) {
        throw db::Error(kFileNotFound, named + QStringLiteral(" is missing."));
    }
    if (content.state == SettingsFileContent::State::Unreadable) {
        QString description = named + QStringLiteral(" is unreadable: %1.").arg(content.problem);
        if (!content.remedy.isEmpty()) description += u' ' + content.remedy;
        throw db::Error(kFileAccessError, description);
    }

    PlainIniFile file;
    QString section;
    // The text is split at LF only; trimming each line then removes the CR of a CRLF, but a file
    // with CR-only line ends reads as one line.
    const QStringList lines = SettingsText(content, QStringConverter::Utf8).split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed();  // also drops the CR of a CRLF
        const auto malformed = [&](const QString& problem) {
            return db::Error(kFileAccessError,
                             named + QStringLiteral(", line %1: %2.").arg(index + 1).arg(problem));
        };
        // A comment marker counts only at the start of the trimmed line, so a ";" after a value is
        // part of that value.
        if (line.isEmpty() || isComment(line)) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                throw malformed(QStringLiteral("the section header has no closing \"]\""));
            }
            // The header keeps what stands between the brackets, trimmed: "[ Logins ]" opens
            // section "Logins", and "[]" reopens the empty-named section.
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // The first "=" splits the line, so a value may contain "=": "Password=a=b" gives the name
        // Password and the value "a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            throw malformed(
                QStringLiteral("the line is neither a section header, a comment "
                               "nor a setting of the form name=value"));
        }
        const QString name = line.left(equals).trimmed();
        if (name.isEmpty()) throw malformed(QStringLiteral("the setting has no name"));
        const std::optional<QString> value = unquoted(line.mid(equals + 1).trimmed());
        if (!value) {
            throw malformed(
                QStringLiteral("the value of %1 opens a double quote that is not closed at the "
                               "end of the line")
                    .arg(name));
        }
        // Duplicates are all kept; value() returns the first one, so the earliest line wins.
        file.settings_.push_back({section, name, *value});
    }
    return file;
}

// Section and name are compared ignoring letter case. The empty text returned for an absent
// setting looks the same as a setting written with an empty value.
QString PlainIniFile::value(const QString& section, const QString& name) const {
    for (const Setting& setting : settings_) {
        if (setting.section.compare(section, Qt::CaseInsensitive) == 0 &&
            setting.name.compare(name, Qt::CaseInsensitive) == 0) {
            return setting.value;
        }
    }
    return {};
}

}  // namespace bankdir
