#include "services/numbers_from_text_extended.h"

#include <array>
#include <bit>

#include "failure/failure.h"

namespace kelvrn {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Rounds significand + fraction to nearest, ties to even, where the fraction
// is remainder / divisor with 0 <= remainder < divisor. A carry out of the
// 64 bits moves the exponent up by one.
constexpr ExtendedReal RoundUp(ExtendedReal x, bool up) {
  if (!up) return x;
  if (x.significand == ~std::uint64_t{0}) return {kTopBit, x.exponent + 1};
  return {x.significand + 1, x.exponent};
}

constexpr bool RoundsUp(std::uint64_t kept, std::uint64_t remainder, std::uint64_t half) {
  return remainder > half || (remainder == half && (kept & 1) != 0);
}

// The powers of ten, built at compile time from exact big integers.
// 10^400 has 1,329 bits; 32-bit limbs, least significant first.
constexpr int kLimbs = 42;
using BigInteger = std::array<std::uint32_t, kLimbs>;

constexpr int BitLength(const BigInteger& value) {
  for (int limb = kLimbs - 1; limb >= 0; --limb) {
    const std::uint32_t bits = value[static_cast<std::size_t>(limb)];
    if (bits != 0) return limb * 32 + static_cast<int>(std::bit_width(bits));
  }
  return 0;
}

// Bit `index` of the value; 0 below bit 0.
constexpr bool Bit(const BigInteger& value, int index) {
  return index >= 0 && ((value[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1) != 0;
}

// The top 64 bits of a nonzero value, rounded by the bits below them.
constexpr ExtendedReal RoundBigInteger(const BigInteger& value) {
  const int length = BitLength(value);
  std::uint64_t significand = 0;
  for (int index = length - 1; index >= length - 64; --index) {
    significand = (significand << 1) | (Bit(value, index) ? 1 : 0);
  }
  const ExtendedReal kept{significand, length - 64};
  if (length <= 64) return kept;
  const bool round_bit = Bit(value, length - 65);
  bool sticky = false;
  for (int index = length - 66; index >= 0 && !sticky; --index) sticky = Bit(value, index);
  return RoundUp(kept, round_bit && (sticky || (significand & 1) != 0));
}

constexpr std::array<ExtendedReal, kMaxTabledPowerOfTen + 1> MakePowersOfTen() {
  std::array<ExtendedReal, kMaxTabledPowerOfTen + 1> powers{};
  BigInteger value{};
  value[0] = 1;
  for (int n = 0; n <= kMaxTabledPowerOfTen; ++n) {
    powers[static_cast<std::size_t>(n)] = RoundBigInteger(value);
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : value) {
      const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }
  return powers;
}

constexpr std::array<ExtendedReal, kMaxTabledPowerOfTen + 1> kPowersOfTen = MakePowersOfTen();
static_assert(kPowersOfTen[0].significand == kTopBit && kPowersOfTen[0].exponent == -63);
// 10^27 = 5^27 * 2^27 still fits 64 bits exactly.
static_assert(kPowersOfTen[27].significand == 7450580596923828125u << 1 &&
              kPowersOfTen[27].exponent == 26);

// 2^1024 - 2^970 = (2^54 - 1) * 2^970: the midpoint between the largest
// double and 2^1024, held with a 64-bit significand.
constexpr ExtendedReal kOverflowBound{0xFFFFFFFFFFFFFC00u, 960};

}  // namespace

Uint128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
  // Four products of 32-bit halves, each of which fits 64 bits.
  constexpr std::uint64_t kLowHalf = 0xFFFFFFFFu;
  const std::uint64_t a_low = a & kLowHalf;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & kLowHalf;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  // What has the weight 2^32: the top half of low_low, the bottom half of
  // high_low and all of low_high. At most 2 (2^32 - 1) + (2^32 - 1)^2 =
  // 2^64 - 1, so it fits.
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLowHalf) + low_high;
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kLowHalf)};
}

WideQuotient DivideWide(Uint128 dividend, std::uint64_t divisor) {
  // Long division in base 2^32 with two quotient digits (Knuth's algorithm
  // D). The divisor is shifted up until its top bit is set, the dividend
  // with it; each digit is then estimated from the top two digits of the
  // partial remainder against the divisor's top digit, which gives at most
  // two too many, and corrected by the divisor's second digit.
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  constexpr std::uint64_t kDigitMask = kBase - 1;
  const int shift = std::countl_zero(divisor);
  const std::uint64_t d = divisor << shift;
  const std::uint64_t d_high = d >> 32;
  const std::uint64_t d_low = d & kDigitMask;
  // The dividend times 2^shift: its top 64 bits (below d, as the high half
  // was below the divisor), then two more digits.
  const std::uint64_t top =
      shift == 0 ? dividend.high : (dividend.high << shift) | (dividend.low >> (64 - shift));
  const std::uint64_t low = dividend.low << shift;
  const std::uint64_t next_digits[2] = {low >> 32, low & kDigitMask};

  // Each step divides partial * 2^32 + next, where partial is below d, by
  // d: the digit joins the quotient and the remainder is the next partial.
  // The new partial is computed modulo 2^64, which loses nothing as it is
  // below d.
  std::uint64_t partial = top;
  std::uint64_t quotient = 0;
  for (const std::uint64_t next : next_digits) {
    std::uint64_t digit = partial / d_high;
    std::uint64_t rest = partial - digit * d_high;
    while (digit >= kBase || digit * d_low > (rest << 32) + next) {
      --digit;
      rest += d_high;
      if (rest >= kBase) break;
    }
    partial = (partial << 32) + next - digit * d;
    quotient = (quotient << 32) | digit;
  }
  return {quotient, partial >> shift};
}

ExtendedReal ExtendedPowerOfTen(int n) { return kPowersOfTen[static_cast<std::size_t>(n)]; }

ExtendedReal MultiplyExtended(ExtendedReal a, ExtendedReal b) {
  // Both significands lie in [2^63, 2^64), so the product lies in
  // [2^126, 2^128) and keeps 63 or 64 bits below its top 64.
  const Uint128 product = MultiplyWide(a.significand, b.significand);
  const int exponent = a.exponent + b.exponent;
  if ((product.high & kTopBit) != 0) {
    return RoundUp({product.high, exponent + 64}, RoundsUp(product.high, product.low, kTopBit));
  }
  const std::uint64_t kept = (product.high << 1) | (product.low >> 63);
  return RoundUp({kept, exponent + 63}, RoundsUp(kept, product.low & ~kTopBit, kTopBit >> 1));
}

ExtendedReal DivideExtended(ExtendedReal a, ExtendedReal b) {
  // Shifting the dividend up by 63 bits (or by 64 when its significand is
  // the smaller) puts the quotient in [2^63, 2^64). Either way the high
  // half of the dividend is below the divisor.
  const bool smaller = a.significand < b.significand;
  const int shift = smaller ? 64 : 63;
  const Uint128 dividend =
      smaller ? Uint128{a.significand, 0} : Uint128{a.significand >> 1, a.significand << 63};
  const auto [quotient, remainder] = DivideWide(dividend, b.significand);
  // The fraction remainder / divisor against one half, without overflow.
  // (An exact half cannot arise here, as the dividend holds at least as many
  // factors of two as the divisor; the even rule is kept all the same.)
  const std::uint64_t rest = b.significand - remainder;
  const bool up = remainder > rest || (remainder == rest && (quotient & 1) != 0);
  return RoundUp({quotient, a.exponent - b.exponent - shift}, up);
}

double RoundExtendedToDouble(ExtendedReal x) {
  if (x.exponent > kOverflowBound.exponent ||
      (x.exponent == kOverflowBound.exponent && x.significand >= kOverflowBound.significand)) {
    throw Failure(FailureKind::kOverflow);
  }
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
  const int top = x.exponent + 63;  // x lies in [2^top, 2^(top + 1))
  if (top >= -1022) {
    // Normal: keep 53 of the 64 bits. A carry to 2^53 is the next binade;
    // the bound above keeps it below 2^1024.
    std::uint64_t kept = x.significand >> 11;
    int biased = top + 1023;
    if (RoundsUp(kept, x.significand & 0x7FF, 0x400)) ++kept;
    if (kept >> 53 != 0) {
      kept >>= 1;
      ++biased;
    }
    return std::bit_cast<double>((static_cast<std::uint64_t>(biased) << 52) |
                                 (kept & kFractionMask));
  }
  // Below the normal range the last place is 2^-1074: count in those units.
  // A count that rounds up to 2^52 is the smallest normal, whose bit pattern
  // is that same count.
  const int dropped = -(x.exponent + 1074);  // at least 12 here
  if (dropped > 64) return 0.0;              // below 2^-1075
  // Two shifts, as a shift by all 64 bits is not defined.
  const std::uint64_t kept = (x.significand >> (dropped - 1)) >> 1;
  const std::uint64_t remainder = x.significand & (~std::uint64_t{0} >> (64 - dropped));
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  return std::bit_cast<double>(kept + (RoundsUp(kept, remainder, half) ? 1 : 0));
}

double ScaleDecimalDigits(std::uint64_t digits, int decimal_exponent) {
  if (decimal_exponent > kMaxTabledPowerOfTen) throw Failure(FailureKind::kOverflow);
  if (decimal_exponent < -kMaxTabledPowerOfTen) return 0.0;
  // The digits (below 10^18, so below 2^60) are exact in 64 bits.
  const int shift = std::countl_zero(digits);
  const ExtendedReal exact{digits << shift, -shift};
  if (decimal_exponent >= 0) {
    return RoundExtendedToDouble(
        MultiplyExtended(exact, kPowersOfTen[static_cast<std::size_t>(decimal_exponent)]));
  }
  return RoundExtendedToDouble(
      DivideExtended(exact, kPowersOfTen[static_cast<std::size_t>(-decimal_exponent)]));
}

}  // namespace kelvrn
