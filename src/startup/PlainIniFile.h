#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace bankdir {

// A settings file of "name=value" lines under "[section]" headers, read as UTF-8 text, or as
// UTF-16 when it starts with a UTF-16 byte-order mark (either byte order). Every
// character of a value is kept as written: a backslash is an ordinary character. Blanks and
// tabs at either end of a name or value are dropped; a value written in double quotes keeps
// everything between the first and the last quote, blanks and quotes included. Lines starting
// with ";" or "#" are comments. Section and setting names ignore letter case; the first of
// several equal settings counts.
class PlainIniFile {
  public:
    static constexpr int kFileNotFound = 53;
    static constexpr int kFileAccessError = 75;

    // Reads the file at path; throws db::Error naming the real file (as "the <kind> <path>",
    // links resolved) when it
    // is missing (kFileNotFound), unreadable or holds a line of no known form, such as a value
    // with an opening quote and no closing one (kFileAccessError, naming the line).
    static PlainIniFile read(const QString& path, const QString& kind);

    // The value of name in section; empty text when there is none.
    [[nodiscard]] QString value(const QString& section, const QString& name) const;

  private:
    struct Setting {
        QString section;
        QString name;
        QString value;
    };
    std::vector<Setting> settings_;
};

}  // namespace bankdir
