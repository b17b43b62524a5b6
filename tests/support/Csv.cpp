/*
 * Reads and writes the CSV that the test server's copy commands take and give, keeping NULL apart
 * from empty text. A single-pass parser keeps a position into the bytes it is given. readRecord
 * reads quoted or unquoted fields up to a line end, and parseCsv calls it until the bytes run out,
 * so a final line end adds no record. readCsvFile feeds it a whole file; writeCsv quotes every
 * non-null field and leaves null fields empty.
 */
#include "support/Csv.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {
namespace {

// Walks the bytes once; each call to readRecord consumes one record and its line end.
class CsvParser {
  public:
    // data_ only refers to the bytes, so they must outlive the parser; parseCsv holds them for the
    // whole parse.
    explicit CsvParser(const QByteArray& utf8) : data_(utf8) {}

    [[nodiscard]] bool atEnd() const { return pos_ >= data_.size(); }

    CsvRow readRecord() {
        CsvRow row;
        while (true) {
            // A field opening with a quote is quoted text. For example, a,,"" gives "a", null and
            // empty text, and a trailing a, gives "a" and null.
            row.push_back(peek() == '"' ? readQuoted() : readUnquoted());
            if (atEnd()) return row;
            const char separator = data_[pos_++];
            if (separator == ',') continue;
            // CR followed by LF is taken as one line end; a lone CR or LF also ends the record.
            if (separator == '\r' && peek() == '\n') ++pos_;
            return row;  // line end
        }
    }

  private:
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : data_[pos_]; }

    [[nodiscard]] bool atFieldEnd() const {
        const char c = peek();
        return atEnd() || c == ',' || c == '\r' || c == '\n';
    }

    std::optional<QString> readUnquoted() {
        const qsizetype start = pos_;
        while (!atFieldEnd()) {
            if (data_[pos_] == '"') fail("quote inside an unquoted field");
            ++pos_;
        }
        // Nothing between separators means NULL.
        if (pos_ == start) return std::nullopt;
        return QString::fromUtf8(data_.mid(start, pos_ - start));
    }

    std::optional<QString> readQuoted() {
        QByteArray field;
        ++pos_;  // opening quote
        while (true) {
            if (atEnd()) fail("unterminated quoted field");
            const char c = data_[pos_++];
            if (c != '"') {
                field.append(c);
            } else if (peek() == '"') {
                field.append('"');
                ++pos_;
            } else {
                break;
            }
        }
        // A closing quote must be followed by a comma, a line end or the end of the data.
        if (!atFieldEnd()) fail("text after a closing quote");
        return QString::fromUtf8(field);
    }

    [[noreturn]] void fail(const char* what) const {
        // pos_ is the byte where parsing stopped.
        throw std::runtime_error("CSV: " + std::string(what) + " at byte " + std::to_string(pos_));
    }

    const QByteArray& data_;
    qsizetype pos_ = 0;
};

}  // namespace

CsvTable parseCsv(const QByteArray& utf8) {
    CsvParser parser(utf8);
    CsvTable table;
    while (!parser.atEnd()) table.push_back(parser.readRecord());
    return table;
}

CsvTable readCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    // The whole file is read into memory and parsed at once.
    return parseCsv(file.readAll());
}

QByteArray writeCsv(const CsvTable& table) {
    QByteArray out;
    for (const CsvRow& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out.append(',');
            // A null field writes nothing between its commas. For example, the row {"a", null, ""}
            // becomes "a",,"".
            if (row[i]) {
                out.append('"');
                // Embedded quotes are doubled; line breaks stay inside the quoted field, which
                // parseCsv reads back whole.
                out.append(row[i]->toUtf8().replace('"', "\"\""));
                out.append('"');
            }
        }
        out.append('\n');
    }
    return out;
}

}  // namespace testsupport
