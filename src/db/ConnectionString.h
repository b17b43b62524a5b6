#pragma once

#include <QString>
#include <vector>

namespace db {

// A connection string parsed once into its "key=value" pairs. Keys are compared without
// regard to letter case and trimmed of blanks; a value written as {...} is kept whole,
// semicolons included, with "}}" standing for one "}".
class ConnectionString {
  public:
    struct Pair {
        QString key;    // as written, trimmed
        QString value;  // unquoted: braces removed, "}}" turned into "}"
    };

    static ConnectionString parse(const QString& text);

    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] QString value(const QString& key) const;  // empty when the key is absent
    [[nodiscard]] const std::vector<Pair>& pairs() const { return pairs_; }

    // The pairs written back as "key=value;..." with trimmed keys and values quoted where
    // they need it, for handing to a driver.
    [[nodiscard]] QString toText() const;

    // What a message may say about the target: server and database, never the login secrets.
    [[nodiscard]] QString describeTarget() const;

  private:
    std::vector<Pair> pairs_;
};

// A value written into a connection string: plain values stay as they are; a value holding
// ";", "{", "}" or leading or trailing blanks is written as {...} with "}" doubled, so no
// value can add a key of its own.
QString quoteConnectionValue(const QString& value);

}  // namespace db
