#pragma once

#include <QString>
#include <cstdint>

namespace bankdir {

// The number that the beginning of text reads as. Blanks, tabs and line feeds are skipped
// wherever they stand; reading stops at the first character that cannot continue the number;
// the decimal point is always "."; "E" or "D" starts an exponent; a leading "&H" or "&O" reads
// the rest as hexadecimal or octal (as a 16-bit, else 32-bit, two's-complement number, so &HFFFF
// is -1). Text with no number gives 0. Throws db::Error 6 (overflow) beyond the double range or
// beyond 32 bits for &H and &O.
double ReadLeadingNumber(const QString& text);

// text, without blanks around it, read as a whole number: the text must be nothing but a number
// in the form above (no blanks inside). The number is rounded to the nearest whole number,
// halves to the even one. Throws db::Error 13 (type mismatch) for text that is not a number and
// db::Error 6 (overflow) outside -32768 to 32767.
std::int16_t ToInteger16(const QString& text);

}  // namespace bankdir
