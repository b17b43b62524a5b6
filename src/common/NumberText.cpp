/*
 * Reads numbers from text. ReadLeadingNumber removes blanks, tabs and line feeds and takes
 * whatever number the text begins with. ToInteger16 requires the trimmed text to be one number and
 * rounds it into 16 bits. Both go through ScanNumber, which sends &H and &O prefixes to a radix
 * scanner and everything else to a decimal scanner. Each scanner returns the value and how many
 * characters it used; that length lets ToInteger16 reject trailing text.
 */
#include "common/NumberText.h"

#include <QByteArray>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/RuntimeError.h"

namespace bankdir {
namespace {

struct Scan {
    double value = 0;
    qsizetype length = 0;  // characters of the text that made up the number
};

// The value of c as a digit of base (up to 16), or -1.
int DigitValue(QChar c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9') {
        value = c.unicode() - u'0';
    } else if (c.toUpper() >= u'A' && c.toUpper() <= u'F') {
        value = c.toUpper().unicode() - u'A' + 10;
    }
    return value < base ? value : -1;
}

// &H / &O numbers take the smallest of the 16- and 32-bit two's-complement types they fit.
Scan ScanRadixNumber(const QString& text, int base) {
    // length starts at 2 to count the "&H" or "&O" already seen.
    Scan scan{0, 2};
    std::uint64_t magnitude = 0;
    for (int digit = 0;
         scan.length < text.size() && (digit = DigitValue(text[scan.length], base)) >= 0;
         ++scan.length) {
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps the 64-bit magnitude from wrapping: &H100000000 throws
        // on its ninth digit.
        if (magnitude > 0xFFFFFFFFu) {
            throw runtime_error::Overflow();
        }
    }
    if (scan.length == 2) {  // "&H" without digits is no number
        return {};
    }
    if (magnitude <= 0xFFFFu) {
        // &HFFFF gives -1 and &H8000 gives -32768. &H10000 no longer fits 16 bits and reads as
        // 65536, and &HFFFFFFFF gives -1.
        scan.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
    } else {
        scan.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    return scan;
}

// [sign] digits [. digits] [E|D [sign] digits], with at least one digit before the exponent.
Scan ScanDecimalNumber(const QString& text) {
    QByteArray ascii;
    qsizetype at = 0;
    auto take = [&](auto accept) {
        qsizetype taken = 0;
        while (at < text.size() && accept(text[at])) {
            ascii.append(static_cast<char>(text[at].unicode()));
            ++at;
            ++taken;
        }
        return taken;
    };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };

    if (at < text.size() && isSign(text[at])) {
        ascii.append(static_cast<char>(text[at++].unicode()));
    }
    qsizetype digits = take(isDigit);
    if (at < text.size() && text[at] == u'.') {
        ascii.append('.');
        ++at;
        digits += take(isDigit);
    }
    // A lone sign or "." has no digit and gives 0 with length 0. Both ".5" and "5." count as
    // numbers.
    if (digits == 0) {
        return {};
    }
    const qsizetype mantissaEnd = at;
    const qsizetype mantissaBytes = ascii.size();
    // "D" is taken as an exponent letter and written to the buffer as "e" for strtod.
    if (at < text.size() && QStringLiteral("EeDd").contains(text[at])) {
        ascii.append('e');
        ++at;
        if (at < text.size() && isSign(text[at])) {
            ascii.append(static_cast<char>(text[at++].unicode()));
        }
        // For "12E" or "12E+", the buffer and position go back to before the E, so the value is 12
        // and the length 2.
        if (take(isDigit) == 0) {  // an "E" without digits is no exponent
            ascii.truncate(mantissaBytes);
            at = mantissaEnd;
        }
    }
    errno = 0;
    const double value = std::strtod(ascii.constData(), nullptr);
    // Only overflow to infinity fails. An underflow such as 1E-400 may set ERANGE but gives a
    // finite value, which is kept.
    if (errno == ERANGE && std::isinf(value)) {
        throw runtime_error::Overflow();
    }
    return {value, at};
}

Scan ScanNumber(const QString& text) {
    // A lone "&", or "&" before any other letter, goes to the decimal scan, which finds no number.
    if (text.size() >= 2 && text[0] == u'&') {
        const QChar radix = text[1].toUpper();
        if (radix == u'H') {
            return ScanRadixNumber(text, 16);
        }
        if (radix == u'O') {
            return ScanRadixNumber(text, 8);
        }
    }
    return ScanDecimalNumber(text);
}

}  // namespace

double ReadLeadingNumber(const QString& text) {
    QString packed;
    packed.reserve(text.size());
    for (const QChar c : text) {
        // Blanks inside the number go too, so "1 2" reads as 12.
        if (c != u' ' && c != u'\t' && c != u'\n') {
            packed.append(c);
        }
    }
    return ScanNumber(packed).value;
}

std::int16_t ToInteger16(const QString& text) {
    const QString number = text.trimmed();
    const Scan scan = ScanNumber(number);
    // Empty text fails, and so does anything after the number, such as "12a" or "1 2". "&H" alone
    // scans to length 0 and fails as well.
    if (number.isEmpty() || scan.length != number.size()) {
        throw runtime_error::TypeMismatch();
    }
    // So 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(scan.value);  // default rounding: halves to even
    // The range is checked on the rounded value, so 32767.4 passes, while 32767.5 rounds to 32768
    // and overflows.
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max()) {
        throw runtime_error::Overflow();
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace bankdir
