#include "services/numbers_from_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "services/numbers_from_text_extended.h"

namespace kelvrn {
namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

void ExpectFailure(FailureKind kind, const std::function<void()>& operation,
                   const std::string& label) {
  try {
    operation();
    ADD_FAILURE() << label << ": no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), kind) << label << ": " << failure.what();
  }
}

// Same value and same sign, so that -0 and +0 differ.
void ExpectSameDouble(double actual, double expected, const std::string& label) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << label << ": " << actual << " against " << expected;
}

// ---------------------------------------------------------------------------
// An independent model of the decimal scaling, in exact big-integer arithmetic
// with bit-by-bit long division: a value num / den * 2^exp2 is rounded to a
// number of significant bits (and, for doubles, to no finer a last place than
// 2^-1074) by taking the exact quotient and remainder.

struct Natural {
  std::vector<std::uint32_t> limbs;  // least significant first, no top zeros
};

Natural MakeNatural(std::uint64_t value) {
  Natural n;
  for (; value != 0; value >>= 32) n.limbs.push_back(static_cast<std::uint32_t>(value));
  return n;
}

int BitLength(const Natural& n) {
  return n.limbs.empty() ? 0
                         : static_cast<int>(n.limbs.size() - 1) * 32 +
                               static_cast<int>(std::bit_width(n.limbs.back()));
}

bool BitAt(const Natural& n, int index) {
  const std::size_t limb = static_cast<std::size_t>(index) / 32;
  return limb < n.limbs.size() && ((n.limbs[limb] >> (index % 32)) & 1) != 0;
}

Natural Times(const Natural& n, std::uint32_t factor) {
  Natural result;
  std::uint64_t carry = 0;
  for (std::uint32_t limb : n.limbs) {
    carry += std::uint64_t{limb} * factor;
    result.limbs.push_back(static_cast<std::uint32_t>(carry));
    carry >>= 32;
  }
  if (carry != 0) result.limbs.push_back(static_cast<std::uint32_t>(carry));
  while (!result.limbs.empty() && result.limbs.back() == 0) result.limbs.pop_back();
  return result;
}

Natural TimesNatural(const Natural& a, const Natural& b) {
  Natural sum;
  for (std::size_t i = 0; i < b.limbs.size(); ++i) {
    Natural part = Times(a, b.limbs[i]);
    if (part.limbs.empty()) continue;
    part.limbs.insert(part.limbs.begin(), i, 0);
    // sum += part
    sum.limbs.resize(std::max(sum.limbs.size(), part.limbs.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < sum.limbs.size(); ++k) {
      carry += std::uint64_t{sum.limbs[k]} + (k < part.limbs.size() ? part.limbs[k] : 0);
      sum.limbs[k] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    while (!sum.limbs.empty() && sum.limbs.back() == 0) sum.limbs.pop_back();
  }
  return sum;
}

Natural ShiftedUp(const Natural& n, int bits) {
  if (n.limbs.empty()) return n;
  Natural result;
  result.limbs.assign(static_cast<std::size_t>(bits / 32), 0);
  result.limbs.insert(result.limbs.end(), n.limbs.begin(), n.limbs.end());
  for (int i = 0; i < bits % 32; ++i) result = Times(result, 2);
  return result;
}

// floor(n / 2^bits)
Natural ShiftedDown(const Natural& n, int bits) {
  Natural result;
  for (int index = bits; index < BitLength(n); index += 32) {
    std::uint32_t limb = 0;
    for (int bit = 0; bit < 32; ++bit) limb |= (BitAt(n, index + bit) ? 1u : 0u) << bit;
    result.limbs.push_back(limb);
  }
  while (!result.limbs.empty() && result.limbs.back() == 0) result.limbs.pop_back();
  return result;
}

Natural PowerOfTen(int n) {
  Natural result = MakeNatural(1);
  for (; n >= 9; n -= 9) result = Times(result, 1000000000);
  for (; n > 0; --n) result = Times(result, 10);
  return result;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

Natural Minus(const Natural& a, const Natural& b) {  // a >= b
  Natural result = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < result.limbs.size(); ++i) {
    std::int64_t digit =
        std::int64_t{result.limbs[i]} - borrow - (i < b.limbs.size() ? b.limbs[i] : 0);
    borrow = digit < 0 ? 1 : 0;
    result.limbs[i] = static_cast<std::uint32_t>(digit + (borrow << 32));
  }
  while (!result.limbs.empty() && result.limbs.back() == 0) result.limbs.pop_back();
  return result;
}

// A rounded value: significand * 2^exponent.
struct Rounded {
  std::uint64_t significand;
  int exponent;
};

// num / den * 2^exp2 (positive) rounded to `bits` bits, ties to even, with
// the last place at least 2^lowest_place.
Rounded RoundRational(const Natural& num, const Natural& den, int exp2, int bits,
                      int lowest_place = std::numeric_limits<int>::min()) {
  // top: 2^top <= value < 2^(top + 1).
  int top = BitLength(num) - BitLength(den) + exp2;
  auto at_least_power = [&](int power) {  // value >= 2^power
    const int shift = power - exp2;
    return shift >= 0 ? Compare(num, ShiftedUp(den, shift)) >= 0
                      : Compare(ShiftedUp(num, -shift), den) >= 0;
  };
  while (!at_least_power(top)) --top;
  while (at_least_power(top + 1)) ++top;
  const int place = std::max(top - bits + 1, lowest_place);
  // quotient = floor(num * 2^(exp2 - place) / den), by long division.
  const Natural dividend = exp2 >= place ? ShiftedUp(num, exp2 - place) : num;
  const Natural divisor = exp2 >= place ? den : ShiftedUp(den, place - exp2);
  // The quotient has its first bit at position length(dividend) -
  // length(divisor) or below: start the remainder with the bits above it.
  const int first = BitLength(dividend) - BitLength(divisor);
  Natural remainder = first >= 0 ? ShiftedDown(dividend, first + 1) : dividend;
  std::uint64_t quotient = 0;
  for (int index = first; index >= 0; --index) {
    remainder = Times(remainder, 2);
    if (BitAt(dividend, index)) {
      if (remainder.limbs.empty()) remainder.limbs.push_back(0);
      remainder.limbs[0] |= 1;
    }
    quotient <<= 1;
    if (Compare(remainder, divisor) >= 0) {
      remainder = Minus(remainder, divisor);
      quotient |= 1;
    }
  }
  const int against_half = Compare(Times(remainder, 2), divisor);
  Rounded result{quotient, place};
  if (against_half > 0 || (against_half == 0 && (quotient & 1) != 0)) {
    if (result.significand == std::numeric_limits<std::uint64_t>::max()) {
      result = {std::uint64_t{1} << 63, place + 1};
    } else {
      ++result.significand;
    }
  }
  return result;
}

// value >= 2^1024 - 2^970, the bound past which a double cannot hold it.
bool PastDoubleRange(const Natural& num, const Natural& den, int exp2) {
  const Natural bound = Minus(ShiftedUp(MakeNatural(1), 54), MakeNatural(1));  // * 2^970
  const int shift = 970 - exp2;
  return shift >= 0 ? Compare(num, TimesNatural(ShiftedUp(bound, shift), den)) >= 0
                    : Compare(ShiftedUp(num, -shift), TimesNatural(bound, den)) >= 0;
}

std::optional<double> RationalToDouble(const Natural& num, const Natural& den, int exp2) {
  if (num.limbs.empty()) return 0.0;
  if (PastDoubleRange(num, den, exp2)) return std::nullopt;
  const Rounded r = RoundRational(num, den, exp2, 53, -1074);
  return std::ldexp(static_cast<double>(r.significand), r.exponent);  // exact
}

// digits * 10^n through the 64-bit step: 10^|n| rounded to 64 bits, the
// product or quotient rounded to 64 bits, then to double. nullopt: overflow.
std::optional<double> ThroughExtended(std::uint64_t digits, int n) {
  const Natural one = MakeNatural(1);
  const Rounded power = RoundRational(PowerOfTen(n < 0 ? -n : n), one, 0, 64);
  const Natural p = MakeNatural(power.significand);
  const Rounded x =
      n >= 0 ? RoundRational(TimesNatural(MakeNatural(digits), p), one, power.exponent, 64)
             : RoundRational(MakeNatural(digits), p, -power.exponent, 64);
  return RationalToDouble(MakeNatural(x.significand), one, x.exponent);
}

// digits * 10^n rounded once, straight to the nearest double.
std::optional<double> RoundedOnce(std::uint64_t digits, int n) {
  const Natural m = MakeNatural(digits);
  return n >= 0 ? RationalToDouble(TimesNatural(m, PowerOfTen(n)), MakeNatural(1), 0)
                : RationalToDouble(m, PowerOfTen(-n), 0);
}

// ParseNumber of the text as a value, or nullopt when it raised overflow.
std::optional<double> ParseOrOverflow(const Text& text) {
  try {
    return ParseNumber(text);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kOverflow) << text;
    return std::nullopt;
  }
}

void ExpectParsesLikeModel(const Text& text, std::uint64_t digits, int n, bool negative = false) {
  std::optional<double> expected = ThroughExtended(digits, n);
  if (expected && negative) *expected = -*expected;
  const std::optional<double> actual = ParseOrOverflow(text);
  ASSERT_EQ(actual.has_value(), expected.has_value()) << "'" << text << "' overflow differs";
  if (actual) ExpectSameDouble(*actual, *expected, "'" + text + "'");
}

// ---------------------------------------------------------------------------

TEST(ParseNumber, DecimalForms) {
  struct Case {
    Text text;
    double expected;
  };
  const Case cases[] = {
      {"25", 25},
      {"  -7", -7},
      {"\t42", 42},
      {"\n\n 8", 8},
      {"1 2 3", 123},
      {"- 4", -4},
      {"1\r2\t3\n4", 1234},
      {"\r5", 5},  // a carriage return is ignored anywhere in a decimal number
      {"12abc", 12},
      {"1,000", 1},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {"--5", 0},
      {"+-5", 0},
      {"+5", 5},
      {"3.75", 3.75},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"1.2.3", 1.2},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1e+3", 1000},
      {"2.5E-1", 0.25},
      {"1E", 1},
      {"1E+", 1},
      {"1E--3", 1},
      {"1.5-3", 1.5},
      {"1E00000000000000000000002", 100},  // leading zeros do not saturate
      {"1E-400", 0},
      {"1E-99999", 0},
      {"0.0000000001E-99999999999", 0},  // the exponent saturates, no wrap
      {"\r&H10", 0},                     // only blank, tab and line feed come before the '&'
      // More than 18 digits: 12345678901234567800 is exact in 64 bits.
      {"12345678901234567890", 12345678901234567800.0},
      {"1.0000000000000000009", 1},
      {"000000000000000000000000012", 12},
  };
  for (const Case& c : cases) ExpectSameDouble(ParseNumber(c.text), c.expected, "'" + c.text + "'");
}

TEST(ParseNumber, ZeroSignificandIsPositiveZeroWhateverFollows) {
  for (const Text text :
       {"-0", "-0.000", "-.", "0E99999", "-0E-99999", "-00000000000000000000000"}) {
    ExpectSameDouble(ParseNumber(text), 0.0, "'" + text + "'");
  }
  // A nonzero significand too small for a double keeps its sign.
  ExpectSameDouble(ParseNumber("-1E-400"), -0.0, "'-1E-400'");
}

TEST(ParseNumber, DigitsAndPointPlaceTheValue) {
  struct Case {
    Text text;
    std::uint64_t digits;  // the used digits
    int n;                 // their power of ten
  };
  const Case cases[] = {
      {"1234567890123456789.5", 123456789012345678, 1},
      {".12345678901234567891", 123456789012345678, -18},
      {"0.000000000000000000001234", 1234, -24},
      {"00.0012345678901234567891E5", 123456789012345678, -15},
      {"98765.4321E-3", 987654321, -7},
      {"1 2 3 . 4 E 1", 1234, 0},
      {"1 E - 2", 1, -2},
      {"0.1", 1, -1},
      // The 19th digit would cross a halfway point between doubles.
      {"1.000000000000000112", 100000000000000011, -17},
      {"1000000000000000065", 100000000000000006, 1},
      {"123456789012345678E-308", 123456789012345678, -308},
  };
  for (const Case& c : cases) ExpectParsesLikeModel(c.text, c.digits, c.n);
}

TEST(ParseNumber, WindowOf255Bytes) {
  // Leading blanks are not part of the window.
  const Text blanks(40, ' ');
  const Text zeros200(200, '0');
  EXPECT_EQ(ParseNumber(blanks + "1" + zeros200 + "E-200"), 1.0);
  // With 260 zeros the exponent lies past the window: '1' and 254 zeros.
  ExpectParsesLikeModel(blanks + "1" + Text(260, '0') + "E-260", 1, 254);
  // The suffix byte counts only inside the window.
  EXPECT_EQ(ParseNumber("2.5" + Text(252, ' ') + "%"), 2.5);
  ExpectFailure(
      FailureKind::kTypeMismatch, [] { ParseNumber("2.5" + Text(251, ' ') + "%"); },
      "suffix at byte 255");
  // The hexadecimal window starts after the prefix; leading zeros take no bits.
  EXPECT_EQ(ParseNumber("&H" + Text(254, '0') + "1F"), 1.0);
  EXPECT_EQ(ParseNumber("&H" + Text(253, '0') + "1F"), 31.0);
}

TEST(ParseNumber, HexadecimalAndOctalForms) {
  struct Case {
    Text text;
    double expected;
  };
  const Case cases[] = {
      {"&H1F", 31},
      {"&h1f", 31},
      {"  &H1F", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&HFFFF&", 65535},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF&", 2147483647},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},  // 8 is no octal digit
      {"&O37777777777", -1},
      {"&H-10", -16},
      {"&H+10", 16},
      {"&H-8000", -32768},
      {"&H-10&", -16},
      {"&-17", -15},
      {"&H", 0},
      {"&", 0},
      {"&H-", 0},
      {"& H1F", 0},  // no blank may follow the '&'
      {"&H1 F", 1},
      {"&HG", 0},
      {"&H00000000000000FF", 255},
  };
  for (const Case& c : cases) ExpectSameDouble(ParseNumber(c.text), c.expected, "'" + c.text + "'");
  for (const Text text : {"&H100000000", "&HFFFFFFFFF", "&O40000000000", "&H-100000000"}) {
    ExpectFailure(
        FailureKind::kOverflow, [&] { ParseNumber(text); }, "'" + text + "'");
  }
}

TEST(ParseNumber, Suffixes) {
  struct Case {
    Text text;
    double expected;
  };
  const Case accepted[] = {
      {"25%", 25},
      {"12 %", 12},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"-0%", 0},
      {"%", 0},
      {"40000&", 40000},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"2.5#", 2.5},
      {"2.5!", 2.5},
      {"&HFFFF%", -1},
      {"&H7FFF%", 32767},
      {"&H8000%", -32768},
      {"&H-1%", -1},
      {"&HFFFF#", -1},
      {"&H1F!", 31},
      {"25$", 25},
  };
  for (const Case& c : accepted) {
    ExpectSameDouble(ParseNumber(c.text), c.expected, "'" + c.text + "'");
  }
  const Text mismatches[] = {"2.5%",        "25.%",         "1E1%",        "1E%",
                             "40000%",      "32768%",       "-32769%",     "3000000000&",
                             "2147483648&", "-2147483649&", "1.0&",        "5E0&",
                             "&H10000%",    "&H80000000&",  "&HFFFFFFFF&", "&H-80000000&"};
  for (const Text& text : mismatches) {
    ExpectFailure(
        FailureKind::kTypeMismatch, [&] { ParseNumber(text); }, "'" + text + "'");
  }
}

TEST(ParseNumber, Overflow) {
  const Text overflows[] = {"1E400",
                            "-1E400",
                            "1E32767",
                            "1E99999999",
                            "0.000000001E65545",  // saturates, no 16-bit wrap to E9
                            "1E309",
                            "1.79769313486231581E308",
                            "1" + Text(200, '0') + "E109",
                            "0.00001E314"};
  for (const Text& text : overflows) {
    ExpectFailure(
        FailureKind::kOverflow, [&] { ParseNumber(text); }, "'" + text + "'");
  }
}

TEST(ParseNumber, BoundsOfDoublePrecision) {
  EXPECT_EQ(ParseNumber("1.7976931348623157E308"), kMaxDouble);
  EXPECT_EQ(ParseNumber("-1.7976931348623157E308"), -kMaxDouble);
  EXPECT_EQ(ParseNumber("2.2250738585072014E-308"), std::numeric_limits<double>::min());
  EXPECT_EQ(ParseNumber("4.9406564584124654E-324"), kMinSubnormal);
  EXPECT_EQ(ParseNumber("-4.9406564584124654E-324"), -kMinSubnormal);
  // Around 2^1024 - 2^970 = 1.797693134862315807937...E308 and around half
  // the smallest subnormal, 2.4703282292062327209...E-324.
  struct Case {
    Text text;
    std::uint64_t digits;
    int n;
  };
  const Case cases[] = {
      {"1.797693134862315807E308", 179769313486231580, 291},
      {"1.79769313486231580E308", 179769313486231580, 291},
      {"1.79769313486231581E308", 179769313486231581, 291},
      {"1.7976931348623158E308", 17976931348623158, 292},
      {"2.4703282292062328E-324", 24703282292062328, -340},
      {"2.4703282292062327E-324", 24703282292062327, -340},
      {"7.4109846876186982E-324", 74109846876186982, -340},
      {"2.2250738585072011E-308", 22250738585072011, -324},
  };
  for (const Case& c : cases) ExpectParsesLikeModel(c.text, c.digits, c.n);
}

// ---------------------------------------------------------------------------
// A second reference for the 128-bit helpers, by another method than the
// binary one above: unsigned integers as strings of decimal digits, most
// significant first, with schoolbook addition, multiplication and long
// division.

using Decimal = std::string;

Decimal DecimalOf(std::uint64_t value) { return std::to_string(value); }

Decimal WithoutLeadingZeros(const Decimal& value) {
  const std::size_t first = value.find_first_not_of('0');
  return first == Decimal::npos ? "0" : value.substr(first);
}

Decimal DecimalSum(const Decimal& a, const Decimal& b) {
  Decimal sum;
  int carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
    const int da = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    const int digit = da + db + carry;
    sum.insert(sum.begin(), static_cast<char>('0' + digit % 10));
    carry = digit / 10;
  }
  return WithoutLeadingZeros(sum);
}

Decimal DecimalProduct(const Decimal& a, const Decimal& b) {
  std::vector<int> digits(a.size() + b.size(), 0);  // least significant first
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      digits[i + j] += (a[a.size() - 1 - i] - '0') * (b[b.size() - 1 - j] - '0');
    }
  }
  Decimal product;
  int carry = 0;
  for (const int digit : digits) {
    const int sum = digit + carry;
    product.insert(product.begin(), static_cast<char>('0' + sum % 10));
    carry = sum / 10;
  }
  return WithoutLeadingZeros(product);
}

int DecimalCompare(const Decimal& a, const Decimal& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

Decimal DecimalDifference(const Decimal& a, const Decimal& b) {  // a >= b
  Decimal difference = a;
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t at = a.size() - 1 - i;
    int digit = (a[at] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = digit < 0 ? 1 : 0;
    difference[at] = static_cast<char>('0' + digit + 10 * borrow);
  }
  return WithoutLeadingZeros(difference);
}

// Long division one decimal digit at a time, each found by subtracting.
std::pair<Decimal, Decimal> DecimalQuotientAndRemainder(const Decimal& dividend,
                                                        const Decimal& divisor) {
  Decimal quotient;
  Decimal remainder = "0";
  for (const char digit : dividend) {
    remainder += digit;
    remainder = WithoutLeadingZeros(remainder);
    char next = '0';
    while (DecimalCompare(remainder, divisor) >= 0) {
      remainder = DecimalDifference(remainder, divisor);
      ++next;
    }
    quotient += next;
  }
  return {WithoutLeadingZeros(quotient), remainder};
}

// high * 2^64 + low.
Decimal DecimalOfWide(std::uint64_t high, std::uint64_t low) {
  return DecimalSum(DecimalProduct(DecimalOf(high), "18446744073709551616"), DecimalOf(low));
}

// Values made of 32-bit pieces that sit at the edges of the digits the
// helpers work in, and random ones.
std::uint64_t EdgyValue(std::mt19937_64& random) {
  const std::uint32_t pieces[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  auto piece = [&] {
    const std::size_t pick = static_cast<std::size_t>(random() % 10);
    return pick < 7 ? pieces[pick] : static_cast<std::uint32_t>(random());
  };
  const std::uint64_t high = piece();
  return (high << 32) | piece();
}

TEST(WideArithmetic, ProductsKnownByIdentity) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
  constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t high;
    std::uint64_t low;
  };
  const Case cases[] = {
      {0, kAll, 0, 0},
      {1, kAll, 0, kAll},
      {kAll, kAll, kAll - 1, 1},                         // (2^64 - 1)^2 = 2^128 - 2^65 + 1
      {k2To32, k2To32, 1, 0},                            // 2^64
      {k2To32 + 1, k2To32 - 1, 0, kAll},                 // 2^64 - 1
      {k2To32 - 1, k2To32 - 1, 0, 0xFFFFFFFE00000001u},  // 2^64 - 2^33 + 1
      {k2To63, k2To63, k2To63 >> 1, 0},                  // 2^126
      {k2To63, 2, 1, 0},
      {kAll, 2, 1, kAll - 1},                           // 2^65 - 2
      {kAll, k2To32 + 1, k2To32, 0xFFFFFFFEFFFFFFFFu},  // 2^96 + 2^64 - 2^32 - 1
      {0xFFFFFFFF00000000u, 0xFFFFFFFF00000000u, 0xFFFFFFFE00000001u, 0},
      {0x00000000FFFFFFFFu, 0xFFFFFFFF00000000u, 0xFFFFFFFEu, k2To32},
      // 10^19 * 10^19 = 10^38
      {10000000000000000000u, 10000000000000000000u, 0x4B3B4CA85A86C47Au, 0x098A224000000000u},
  };
  for (const Case& c : cases) {
    for (const auto& [a, b] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
      const Uint128 product = MultiplyWide(a, b);
      EXPECT_EQ(product.high, c.high) << a << " * " << b;
      EXPECT_EQ(product.low, c.low) << a << " * " << b;
    }
    // The decimal reference of the next test holds these too.
    EXPECT_EQ(DecimalOfWide(c.high, c.low), DecimalProduct(DecimalOf(c.a), DecimalOf(c.b)))
        << c.a << " * " << c.b;
  }
}

TEST(WideArithmetic, QuotientsKnownByIdentity) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
  constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
  constexpr std::uint64_t k10To19 = 10000000000000000000u;
  struct Case {
    std::uint64_t high;
    std::uint64_t low;
    std::uint64_t divisor;
    std::uint64_t quotient;
    std::uint64_t remainder;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0},
      {0, kAll, 1, kAll, 0},
      {0, kAll, kAll, 1, 0},
      {0, kAll - 1, kAll, 0, kAll - 1},
      {kAll - 1, 1, kAll, kAll, 0},            // (2^64 - 1)^2 / (2^64 - 1)
      {kAll - 1, kAll, kAll, kAll, kAll - 1},  // the largest dividend for that divisor
      {1, 0, 2, k2To63, 0},                    // 2^64 / 2
      {1, 0, 3, 0x5555555555555555u, 1},       // 2^64 = 3 * 0x5555555555555555 + 1
      {2, 0, 3, 0xAAAAAAAAAAAAAAAAu, 2},
      {k2To63 >> 1, 0, k2To63, k2To63, 0},  // 2^126 / 2^63
      {k2To63 - 1, kAll, k2To63, kAll, k2To63 - 1},
      {k2To32, 0xFFFFFFFEFFFFFFFFu, k2To32 + 1, kAll, 0},  // (2^64 - 1)(2^32 + 1)
      {k2To32, 0xFFFFFFFF00000000u, k2To32 + 1, kAll, 1},
      {0x4B3B4CA85A86C47Au, 0x098A224000000000u, k10To19, k10To19, 0},  // 10^38 / 10^19
      {0x4B3B4CA85A86C47Au, 0x098A224000003039u, k10To19, k10To19, 12345},
  };
  for (const Case& c : cases) {
    const WideQuotient result = DivideWide({c.high, c.low}, c.divisor);
    EXPECT_EQ(result.quotient, c.quotient) << c.high << ":" << c.low << " / " << c.divisor;
    EXPECT_EQ(result.remainder, c.remainder) << c.high << ":" << c.low << " / " << c.divisor;
    const auto [quotient, remainder] =
        DecimalQuotientAndRemainder(DecimalOfWide(c.high, c.low), DecimalOf(c.divisor));
    EXPECT_EQ(quotient, DecimalOf(c.quotient)) << "decimal reference";
    EXPECT_EQ(remainder, DecimalOf(c.remainder)) << "decimal reference";
  }
}

TEST(WideArithmetic, AgreesWithDecimalLongHand) {
  std::mt19937_64 random(1128326594);
  for (int i = 0; i < 1500; ++i) {
    const std::uint64_t a = EdgyValue(random);
    const std::uint64_t b = EdgyValue(random);
    const Uint128 product = MultiplyWide(a, b);
    ASSERT_EQ(DecimalOfWide(product.high, product.low), DecimalProduct(DecimalOf(a), DecimalOf(b)))
        << a << " * " << b;
  }
  for (int i = 0; i < 1500; ++i) {
    // Divisors of every width, so that every normalizing shift is taken.
    const std::uint64_t divisor = std::max<std::uint64_t>(1, EdgyValue(random) >> (i % 64));
    const std::uint64_t high = EdgyValue(random) % divisor;
    const std::uint64_t low = EdgyValue(random);
    const WideQuotient result = DivideWide({high, low}, divisor);
    const auto [quotient, remainder] =
        DecimalQuotientAndRemainder(DecimalOfWide(high, low), DecimalOf(divisor));
    ASSERT_EQ(DecimalOf(result.quotient), quotient) << high << ":" << low << " / " << divisor;
    ASSERT_EQ(DecimalOf(result.remainder), remainder) << high << ":" << low << " / " << divisor;
  }
}

TEST(ExtendedScaling, OverflowBoundAndSubnormalRounding) {
  // 2^1024 - 2^970 = (2^54 - 1) * 2^970 with a 64-bit significand.
  const ExtendedReal bound{0xFFFFFFFFFFFFFC00u, 960};
  ExpectFailure(
      FailureKind::kOverflow, [&] { RoundExtendedToDouble(bound); }, "the bound");
  ExpectFailure(
      FailureKind::kOverflow,
      [] {
        RoundExtendedToDouble({1ull << 63, 961});
      },
      "2^1024");
  EXPECT_EQ(RoundExtendedToDouble({0xFFFFFFFFFFFFFBFFu, 960}), kMaxDouble);
  EXPECT_EQ(RoundExtendedToDouble({0xFFFFFFFFFFFFF800u, 960}), kMaxDouble);
  struct Case {
    ExtendedReal x;
    double expected;
  };
  const Case cases[] = {
      {{1ull << 63, -1075 - 63}, 0.0},                         // half the smallest: tie to 0
      {{(1ull << 63) + 1, -1075 - 63}, kMinSubnormal},         // just above half
      {{~0ull, -1075 - 63}, kMinSubnormal},                    // just below the smallest
      {{~0ull, -1076 - 63}, 0.0},                              // just below half
      {{0xC000000000000000u, -1074 - 63}, 2 * kMinSubnormal},  // 1.5 units: tie to 2
      {{0xA000000000000000u, -1074 - 62}, 2 * kMinSubnormal},  // 2.5 units: tie to 2
      {{1ull << 63, -1140 - 63}, 0.0},
      {{~0ull, -1023 - 63}, std::numeric_limits<double>::min()},  // rounds up to 2^-1022
      {{1ull << 63, -1022 - 63}, std::numeric_limits<double>::min()},
      {{0x8000000000000400u, -63}, 1.0},                // tie to even, down
      {{0x8000000000000C00u, -63}, 1.0 + 2 * 0x1p-52},  // tie to even, up
  };
  for (const Case& c : cases) {
    ExpectSameDouble(RoundExtendedToDouble(c.x), c.expected,
                     std::to_string(c.x.significand) + " * 2^" + std::to_string(c.x.exponent));
  }
}

TEST(ExtendedScaling, ProductAndQuotientRoundToNearestEven) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
  };
  const Case cases[] = {
      {3 * (kTop >> 1), kTop + 3},    // product halfway, kept part even
      {3 * (kTop >> 1), kTop + 1},    // product halfway, kept part odd
      {kTop + 1, ~std::uint64_t{1}},  // product rounds up to 2^127
      {~std::uint64_t{0}, ~std::uint64_t{0}},
      {kTop, kTop},
      {kTop + 1, kTop},  // quotient exact
      {kTop, kTop + 1},  // quotient just below 1
      {3 * (kTop >> 1), 0xAAAAAAAAAAAAAAABu},
      {0xFEDCBA9876543210u, 0x89ABCDEF01234567u},
      {0x89ABCDEF01234567u, 0xFEDCBA9876543210u},
  };
  const Natural one = MakeNatural(1);
  for (const Case& c : cases) {
    const ExtendedReal a{c.a, -63};
    const ExtendedReal b{c.b, 5};
    const ExtendedReal product = MultiplyExtended(a, b);
    const Rounded expected_product =
        RoundRational(TimesNatural(MakeNatural(c.a), MakeNatural(c.b)), one, 5 - 63, 64);
    EXPECT_EQ(product.significand, expected_product.significand) << c.a << " * " << c.b;
    EXPECT_EQ(product.exponent, expected_product.exponent) << c.a << " * " << c.b;
    const ExtendedReal quotient = DivideExtended(a, b);
    const Rounded expected_quotient =
        RoundRational(MakeNatural(c.a), MakeNatural(c.b), -63 - 5, 64);
    EXPECT_EQ(quotient.significand, expected_quotient.significand) << c.a << " / " << c.b;
    EXPECT_EQ(quotient.exponent, expected_quotient.exponent) << c.a << " / " << c.b;
  }
}

TEST(ExtendedScaling, ProductAndQuotientAgreeWithExactModel) {
  std::mt19937_64 random(8398004517989334);
  const Natural one = MakeNatural(1);
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t a = EdgyValue(random) | kTop;
    const std::uint64_t b = EdgyValue(random) | kTop;
    const ExtendedReal product = MultiplyExtended({a, -63}, {b, 0});
    const Rounded expected_product =
        RoundRational(TimesNatural(MakeNatural(a), MakeNatural(b)), one, -63, 64);
    ASSERT_EQ(product.significand, expected_product.significand) << a << " * " << b;
    ASSERT_EQ(product.exponent, expected_product.exponent) << a << " * " << b;
    const ExtendedReal quotient = DivideExtended({a, 0}, {b, 0});
    const Rounded expected_quotient = RoundRational(MakeNatural(a), MakeNatural(b), 0, 64);
    ASSERT_EQ(quotient.significand, expected_quotient.significand) << a << " / " << b;
    ASSERT_EQ(quotient.exponent, expected_quotient.exponent) << a << " / " << b;
  }
}

TEST(ExtendedScaling, PowersOfTen) {
  // Exact up to 10^27; beyond it, the model's single rounding of 10^n.
  for (int n = 0; n <= kMaxTabledPowerOfTen; ++n) {
    const ExtendedReal power = ExtendedPowerOfTen(n);
    const Rounded expected = RoundRational(PowerOfTen(n), MakeNatural(1), 0, 64);
    EXPECT_EQ(power.significand, expected.significand) << "10^" << n;
    EXPECT_EQ(power.exponent, expected.exponent) << "10^" << n;
  }
}

// The 64-bit step rounds before the double does; these strings end one unit
// in the last place away from the nearest double.
TEST(ParseNumber, RoundsTwiceThroughSixtyFourBits) {
  struct Case {
    Text text;
    std::uint64_t digits;
    int n;
    double nearest;  // the compiler's single rounding of the same decimal
  };
  const Case cases[] = {
      // An exact product: 8398004517989334 * 10^10 needs 87 bits.
      {"8398004517989334E10", 8398004517989334, 10, 8398004517989334E10},
      {"0.9385463", 9385463, -7, 0.9385463},
      {"1128.326594", 1128326594, -6, 1128.326594},
  };
  for (const Case& c : cases) {
    const std::optional<double> twice = ThroughExtended(c.digits, c.n);
    const std::optional<double> once = RoundedOnce(c.digits, c.n);
    ASSERT_TRUE(twice && once) << c.text;
    EXPECT_EQ(*once, c.nearest) << c.text;
    EXPECT_NE(*twice, *once) << c.text;
    ExpectSameDouble(ParseNumber(c.text), *twice, "'" + c.text + "'");
  }
}

TEST(ParseNumber, ScalingAgreesWithExactModel) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 600; ++i) {
    const int length = 1 + static_cast<int>(random() % 18);
    std::uint64_t lowest = 1;
    for (int k = 1; k < length; ++k) lowest *= 10;
    const std::uint64_t digits = lowest + random() % (9 * lowest);
    // Mostly the decimal range of doubles, with the edges weighted up.
    int n = static_cast<int>(random() % 700) - 360;
    if (i % 4 == 1) n = 280 + static_cast<int>(random() % 40);
    if (i % 4 == 2) n = -360 + static_cast<int>(random() % 60);
    const bool negative = i % 3 == 0;
    const Text text = (negative ? "-" : "") + std::to_string(digits) + "E" + std::to_string(n);
    ExpectParsesLikeModel(text, digits, n, negative);
  }
}

TEST(RoundToInteger, HalvesGoToEven) {
  struct Case {
    double value;
    std::int16_t expected;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999, 2},
      {-0.4, 0},
      {-0.5, 0},
      {-0.0, 0},
      {0.49999999999999994, 0},
      {32767.4, 32767},
      {-32768.5, -32768},
      {-32767.5, -32768},
      {32766.5, 32766},
      {kMinSubnormal, 0},
      {-kMinSubnormal, 0},
      {1e-300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInteger(c.value), c.expected) << c.value;
  for (const double value :
       {32767.5, -32768.6, 40000.0, 32768.0, -32769.0, 1e300, -kMaxDouble,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    ExpectFailure(
        FailureKind::kOverflow, [&] { RoundToInteger(value); }, std::to_string(value));
  }
}

TEST(RoundToInteger, AfterParseNumber) {
  EXPECT_EQ(RoundToInteger(ParseNumber("&HFFFF")), -1);
  EXPECT_EQ(RoundToInteger(ParseNumber("")), 0);
  EXPECT_EQ(RoundToInteger(ParseNumber("-0")), 0);
  EXPECT_EQ(RoundToInteger(ParseNumber("32767.4")), 32767);
  ExpectFailure(
      FailureKind::kOverflow, [] { RoundToInteger(ParseNumber("99999")); }, "99999");
  ExpectFailure(
      FailureKind::kOverflow, [] { RoundToInteger(ParseNumber("&H10000")); }, "&H10000");
}

}  // namespace
}  // namespace kelvrn
