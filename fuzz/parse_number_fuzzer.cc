// ParseNumber and RoundToInteger over arbitrary texts: no crash, only the
// failure kinds the grammar has (overflow, type mismatch), a finite result,
// the rounding rule kept, and for plain digit strings the same value as an
// independent reading of the digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "failure/failure.h"
#include "fuzz_support.h"
#include "services/numbers_from_text.h"

namespace kelvrn::fuzz {
namespace {

constexpr std::size_t kUsedDigits = 18;
constexpr std::size_t kWindow = 255;
// 10^k is exact in a 64-bit significand up to k = 27 (5^27 < 2^64).
constexpr int kLargestExactPower = 27;

// The value of an optional sign followed by decimal digits only, read the
// way the grammar reads it: the first 18 significant digits taken as an
// exact integer, scaled by 10 to the number of dropped digits in extended
// precision, then rounded to double. Empty when the text is not of that form
// or the reading is not cheap to do exactly here.
std::optional<double> PlainDigitValue(const Text& text) {
  if (text.empty() || text.size() > kWindow) return std::nullopt;
  std::size_t at = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    at = 1;
  }
  if (at == text.size()) return std::nullopt;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  while (at < text.size() && text[at] == '0') ++at;
  const std::string significant = text.substr(at);
  if (significant.empty()) return 0.0;  // all zeros: always positive zero
  const std::size_t used = significant.size() < kUsedDigits ? significant.size() : kUsedDigits;
  const int dropped = static_cast<int>(significant.size() - used);
  std::uint64_t digits = 0;
  for (std::size_t i = 0; i < used; ++i) {
    digits = digits * 10 + static_cast<std::uint64_t>(significant[i] - '0');
  }
  double value = 0;
  if (dropped == 0) {
    value = static_cast<double>(digits);  // below 10^18 < 2^63: one rounding
  } else {
    if (std::numeric_limits<long double>::digits != 64 || dropped > kLargestExactPower) {
      return std::nullopt;
    }
    long double power = 1;
    for (int i = 0; i < dropped; ++i) power *= 10;
    value = static_cast<double>(static_cast<long double>(digits) * power);
  }
  return negative ? -value : value;
}

void CheckRounding(double value) {
  std::optional<std::int16_t> rounded;
  try {
    rounded = RoundToInteger(value);
  } catch (const Failure& failure) {
    RequireKind(failure, {FailureKind::kOverflow}, "RoundToInteger");
  }
  // Halves go to the even integer, so 32,767.5 overflows and -32,768.5
  // gives -32,768.
  const bool fits = value < 32767.5 && value >= -32768.5;
  Require(rounded.has_value() == fits, "RoundToInteger overflows exactly outside the 16-bit range");
  if (!rounded) return;
  const double distance = std::fabs(static_cast<double>(*rounded) - value);
  Require(distance <= 0.5, "RoundToInteger gives the nearest integer");
  if (distance == 0.5) Require(*rounded % 2 == 0, "RoundToInteger takes halves to the even one");
}

}  // namespace
}  // namespace kelvrn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvrn;
  using namespace kelvrn::fuzz;
  if (size > static_cast<std::size_t>(kMaxTextLength)) return 0;  // not a text
  const Text text = TextFromBytes(data, size);

  std::optional<double> value;
  try {
    value = ParseNumber(text);
  } catch (const Failure& failure) {
    RequireKind(failure, {FailureKind::kOverflow, FailureKind::kTypeMismatch}, "ParseNumber");
  }
  const std::optional<double> expected = PlainDigitValue(text);
  if (expected) {
    Require(value.has_value(), "a plain digit string always reads");
    Require(*value == *expected && std::signbit(*value) == std::signbit(*expected),
            "a plain digit string reads as its digits");
  }
  if (!value) return 0;
  Require(std::isfinite(*value), "ParseNumber gives a finite value");
  CheckRounding(*value);
  return 0;
}
