/*
 * Finds a table definition page in the bytes of a Jet 4 file and reads or overwrites single fields
 * of its column descriptors. The constructor scans whole pages for one whose first byte marks a
 * table definition and which holds the column's name in UTF-16. From that page it takes the column
 * count and computes where the descriptors begin, after the index entries. field and setField
 * address one field as that start plus the column times 25 plus the field's offset.
 */
#include "support/AccessTableDefinition.h"

#include <QtEndian>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr qsizetype kPageBytes = 4096;
constexpr char kTableDefinitionPage = 0x02;
constexpr qsizetype kColumnCountAt = 0x2d;
constexpr qsizetype kIndexCountAt = 0x33;
constexpr qsizetype kIndexesAt = 0x3f;
constexpr qsizetype kIndexBytes = 12;

QByteArray Utf16(const QString& text) {
    // The raw bytes of QString's UTF-16 units, two per character, in the machine's byte order.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

AccessTableDefinition::AccessTableDefinition(QByteArray file, const QString& column)
    : file_(std::move(file)) {
    const QByteArray name = Utf16(column);
    // Only whole pages are scanned; bytes after the last full page are never looked at.
    for (qsizetype page = 0; page + kPageBytes <= file_.size(); page += kPageBytes) {
        if (file_[page] != kTableDefinitionPage || !file_.mid(page, kPageBytes).contains(name))
            continue;
        const char* start = file_.constData() + page;
        columns_ = qFromLittleEndian<quint16>(start + kColumnCountAt);
        const auto indexes = qFromLittleEndian<quint32>(start + kIndexCountAt);
        // For example, a page at 8192 with 2 index entries gives 8192 + 63 + 24 = 8279.
        descriptors_ = page + kIndexesAt + kIndexBytes * indexes;
        return;
    }
    throw std::runtime_error("no table definition with column " + column.toStdString());
}

int AccessTableDefinition::field(int column, Field which) const {
    const qsizetype at = descriptors_ + column * kDescriptorBytes + which;
    // Kind and Flags are single bytes; every other field is two little-endian bytes. For example,
    // column 3's Length lies at descriptors_ + 75 + 23.
    if (which == Kind || which == Flags) return static_cast<quint8>(file_[at]);
    return qFromLittleEndian<quint16>(file_.constData() + at);
}

void AccessTableDefinition::setField(int column, Field which, int value) {
    const qsizetype at = descriptors_ + column * kDescriptorBytes + which;
    if (which == Kind || which == Flags)
        file_[at] = static_cast<char>(value);
    else
        qToLittleEndian(static_cast<quint16>(value), file_.data() + at);
}

}  // namespace testsupport
