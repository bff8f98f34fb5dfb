#include "services/numbers_from_text_extended.h"

#include <array>
#include <bit>

#include "failure/failure.h"

namespace kelvrn {
namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Rounds significand + fraction to nearest, ties to even, where the fraction
// is remainder / divisor with 0 <= remainder < divisor. A carry out of the
// 64 bits moves the exponent up by one.
constexpr ExtendedReal RoundUp(ExtendedReal x, bool up) {
  if (!up) return x;
  if (x.significand == ~std::uint64_t{0}) return {kTopBit, x.exponent + 1};
  return {x.significand + 1, x.exponent};
}

constexpr bool RoundsUp(std::uint64_t kept, Uint128 remainder, Uint128 half) {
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

ExtendedReal ExtendedPowerOfTen(int n) { return kPowersOfTen[static_cast<std::size_t>(n)]; }

ExtendedReal MultiplyExtended(ExtendedReal a, ExtendedReal b) {
  // Both significands lie in [2^63, 2^64), so the product lies in
  // [2^126, 2^128) and keeps 63 or 64 bits below its top 64.
  const Uint128 product = Uint128{a.significand} * b.significand;
  const int dropped = (product >> 127) != 0 ? 64 : 63;
  const std::uint64_t kept = static_cast<std::uint64_t>(product >> dropped);
  const Uint128 remainder = product & ((Uint128{1} << dropped) - 1);
  const Uint128 half = Uint128{1} << (dropped - 1);
  return RoundUp({kept, a.exponent + b.exponent + dropped}, RoundsUp(kept, remainder, half));
}

ExtendedReal DivideExtended(ExtendedReal a, ExtendedReal b) {
  // Shifting the dividend up by 63 bits (or by 64 when its significand is
  // the smaller) puts the quotient in [2^63, 2^64).
  const int shift = a.significand >= b.significand ? 63 : 64;
  const Uint128 dividend = Uint128{a.significand} << shift;
  const std::uint64_t quotient = static_cast<std::uint64_t>(dividend / b.significand);
  const std::uint64_t remainder = static_cast<std::uint64_t>(dividend % b.significand);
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
  const std::uint64_t kept = static_cast<std::uint64_t>(Uint128{x.significand} >> dropped);
  const Uint128 remainder = Uint128{x.significand} & ((Uint128{1} << dropped) - 1);
  const Uint128 half = Uint128{1} << (dropped - 1);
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
