/*
 * Implements the checked arithmetic behind the window's progress figures and screen scaling. Each
 * operation computes with plain floating point, then checkedResult turns a non-finite result into
 * a db::Error carrying kOverflow. Before that, divide reports a nonzero dividend over zero as
 * kDivisionByZero. RoundToLong rounds halves to even by hand and raises kOverflow outside the
 * int32 range.
 */
#include "ui/RuntimeMath.h"

#include <QString>
#include <cmath>
#include <limits>

#include "db/Error.h"

namespace bankdir {

namespace {

[[noreturn]] void raise(RuntimeErrorNumber number) {
    // Only kDivisionByZero gets its own text; every other number passed here reads as an overflow.
    throw db::Error(number, number == kDivisionByZero ? QStringLiteral("Division by zero")
                                                      : QStringLiteral("Overflow"));
}

template <typename Number>
Number checkedResult(Number result) {
    if (!std::isfinite(result)) raise(kOverflow);
    return result;
}

template <typename Number>
Number divide(Number dividend, Number divisor) {
    // 0 / 0 and NaN / 0 fall through here: their NaN quotient is then reported by checkedResult as
    // kOverflow, not as a division by zero.
    if (divisor == 0 && dividend != 0 && !std::isnan(dividend)) raise(kDivisionByZero);
    return checkedResult(dividend / divisor);
}

}  // namespace

float CheckedDivide(float dividend, float divisor) {
    return divide(dividend, divisor);
}

long double CheckedDivide(long double dividend, long double divisor) {
    return divide(dividend, divisor);
}

float CheckedMultiply(float factor, float otherFactor) {
    return checkedResult(factor * otherFactor);
}

long double CheckedMultiply(long double factor, long double otherFactor) {
    return checkedResult(factor * otherFactor);
}

std::int32_t RoundToLong(long double value) {
    const long double below = std::floor(value);
    const long double fraction = value - below;
    long double rounded = below;
    // Ties go to the even neighbour. For 12.5, below is 12 and fmod is 0, so it stays 12. For
    // 37.5, below is 37, which is odd, so it becomes 38. For -2.5, below is -3 and fmod gives -1,
    // so it becomes -2.
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0)) rounded += 1;
    constexpr auto kLowest = static_cast<long double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto kHighest = static_cast<long double>(std::numeric_limits<std::int32_t>::max());
    // Written as a negated range test so that a NaN, which fails both comparisons, also raises
    // kOverflow.
    if (!(rounded >= kLowest && rounded <= kHighest)) raise(kOverflow);
    return static_cast<std::int32_t>(rounded);
}

}  // namespace bankdir
