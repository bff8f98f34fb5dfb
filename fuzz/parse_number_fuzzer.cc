// ParseNumber and RoundToInteger over arbitrary texts: no crash, only the
// failure kinds the grammar has (overflow, type mismatch), a finite result,
// the rounding rule kept, and for plain digit strings the value that the C
// library's own reading gives (exactly up to 18 digits, within a few units
// in the last place beyond).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// For an optional sign followed by decimal digits only: the C library's
// correctly rounded reading of the text, and how many significant digits it
// has. Empty when the text is not of that form.
struct PlainDigits {
  double value = 0;
  std::size_t significant = 0;
};
std::optional<PlainDigits> ReadPlainDigits(const Text& text) {
  if (text.empty() || text.size() > kWindow) return std::nullopt;
  std::size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  while (at < text.size() && text[at] == '0') ++at;
  PlainDigits plain;
  plain.significant = text.size() - at;
  plain.value = std::strtod(text.c_str(), nullptr);
  if (plain.significant == 0) plain.value = 0.0;  // all zeros: always positive zero
  return plain;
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
  const std::optional<PlainDigits> plain = ReadPlainDigits(text);
  if (plain && std::isfinite(plain->value)) {
    Require(value.has_value(), "a plain digit string always reads");
    if (plain->significant <= kUsedDigits) {
      // Every digit is used, exactly: the correctly rounded value.
      Require(*value == plain->value && std::signbit(*value) == std::signbit(plain->value),
              "a plain digit string of up to 18 digits reads as its digits");
    } else {
      // The digits past the 18th only scale the value: within a few units
      // in the last place of the correct reading.
      Require(std::fabs(*value - plain->value) <= std::fabs(plain->value) * 0x1p-50,
              "a long plain digit string reads close to its digits");
    }
  }
  if (!value) return 0;
  Require(std::isfinite(*value), "ParseNumber gives a finite value");
  CheckRounding(*value);
  return 0;
}
