// The extended-precision step of reading a decimal number: the used digits,
// an exact integer, are scaled by a power of ten in a binary format with a
// 64-bit significand, rounded to nearest with ties to even, and the product
// is then rounded to double precision, ties to even. The rounding happens
// twice on purpose; a value can come out one unit in the last place away
// from the double nearest to the decimal number.
//
// The arithmetic is done on integers so that every platform gives the same
// double for the same digits, whatever its floating-point unit or its
// `long double` is; and on 64-bit integers only, since 32-bit targets have
// no 128-bit integer type: the 128-bit products and dividends are pairs of
// 64-bit halves (MultiplyWide, DivideWide).
//
// Powers of ten: 10^n for 0 <= n <= kMaxTabledPowerOfTen is held as the
// exact integer 10^n rounded once to a 64-bit significand (nearest, ties to
// even); the table is computed with big integers at compile time. Up to
// n = 27 the entry is exact. A positive decimal exponent multiplies the
// digits by the entry for n, a negative one divides them by the entry for
// |n|; the product or quotient is rounded once more to 64 bits.
#ifndef KELVRN_SERVICES_NUMBERS_FROM_TEXT_EXTENDED_H_
#define KELVRN_SERVICES_NUMBERS_FROM_TEXT_EXTENDED_H_

#include <cstdint>

namespace kelvrn {

// A positive binary value significand * 2^exponent whose significand has its
// top bit set. The exponent is not bounded the way a hardware format's is.
struct ExtendedReal {
  std::uint64_t significand;
  int exponent;
};

// An unsigned 128-bit integer, high * 2^64 + low.
struct Uint128 {
  std::uint64_t high;
  std::uint64_t low;
};

// The exact product a * b.
Uint128 MultiplyWide(std::uint64_t a, std::uint64_t b);

struct WideQuotient {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// The quotient and remainder of dividend / divisor, for dividend.high <
// divisor (so that the quotient fits 64 bits; the divisor is not 0).
WideQuotient DivideWide(Uint128 dividend, std::uint64_t divisor);

// The largest n with a table entry. Digits below 10^18 times 10^401 or more
// are far past the largest double, and divided by 10^401 or more far below
// half the smallest subnormal, so no larger power is needed.
inline constexpr int kMaxTabledPowerOfTen = 400;

// 10^n rounded to a 64-bit significand, for 0 <= n <= kMaxTabledPowerOfTen.
ExtendedReal ExtendedPowerOfTen(int n);

// a * b and a / b, each rounded to a 64-bit significand, ties to even.
ExtendedReal MultiplyExtended(ExtendedReal a, ExtendedReal b);
ExtendedReal DivideExtended(ExtendedReal a, ExtendedReal b);

// Rounds to the nearest double, ties to even; below the normal range to the
// nearest multiple of 2^-1074 (so to 0 or a subnormal). Raises overflow when
// x is 2^1024 - 2^970 or more, the magnitude that would round past the
// largest double.
double RoundExtendedToDouble(ExtendedReal x);

// The magnitude digits * 10^decimal_exponent through the extended step, for
// 1 <= digits < 10^18 and any decimal exponent. Raises overflow as
// RoundExtendedToDouble does.
double ScaleDecimalDigits(std::uint64_t digits, int decimal_exponent);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_NUMBERS_FROM_TEXT_EXTENDED_H_
