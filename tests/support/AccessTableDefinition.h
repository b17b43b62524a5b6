#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The column descriptors of one table's definition in the bytes of an Access (Jet 4) file, to
// damage them as a damaged copy can be: a column read from another's place, with another kind
// or length.
class AccessTableDefinition {
  public:
    // The fields of a column descriptor, by their offset in it; each two bytes but the kind.
    enum Field {
        Kind = 0,           // one byte
        Number = 5,         // the column's number in the table
        VariablePlace = 7,  // its place among a row's variable-length values
        RowPlace = 9,       // its place in a row's null mask
        Flags = 15,         // one byte; 0x01 fixed length
        FixedOffset = 21,   // its place in a row's fixed-length part
        Length = 23,        // bytes
    };
    static constexpr int kDescriptorBytes = 25;

    // The definition of the table that has a column named column (the first page of the file's
    // table definitions that holds that name). Throws std::runtime_error when there is none.
    AccessTableDefinition(QByteArray file, const QString& column);

    [[nodiscard]] const QByteArray& bytes() const { return file_; }
    [[nodiscard]] int columns() const { return columns_; }
    // Where the descriptors lie in the file: descriptor i from descriptors() + i * 25.
    [[nodiscard]] qsizetype descriptors() const { return descriptors_; }

    [[nodiscard]] int field(int column, Field which) const;
    void setField(int column, Field which, int value);

  private:
    QByteArray file_;
    int columns_ = 0;
    qsizetype descriptors_ = 0;
};

}  // namespace testsupport
