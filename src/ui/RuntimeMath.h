#pragma once

#include <cstdint>

namespace bankdir {

// Run-time error numbers of the numeric and property rules the window follows.
enum RuntimeErrorNumber {
    kOverflow = 6,
    kDivisionByZero = 11,
    kInvalidPropertyValue = 380,
    kPropertyNotSupported = 438,
};

// Arithmetic that fails with a run-time error (db::Error) where plain floating point would give
// an infinity or a NaN: x / 0 is kDivisionByZero, 0 / 0 and any overflow are kOverflow.
float CheckedDivide(float dividend, float divisor);
float CheckedMultiply(float factor, float otherFactor);
long double CheckedDivide(long double dividend, long double divisor);
long double CheckedMultiply(long double factor, long double otherFactor);

// Rounds to the nearest 32-bit integer, halves to the even neighbour (12.5 -> 12, 37.5 -> 38);
// a value outside the 32-bit range is kOverflow.
std::int32_t RoundToLong(long double value);

}  // namespace bankdir
