#include "services/numbers_from_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "failure/failure.h"
#include "services/numbers_from_text_extended.h"

namespace kelvrn {
namespace {

// At most this many bytes are examined from the start of a number; what
// lies beyond counts as the end of the text.
constexpr std::size_t kWindow = 255;
// Digits after any leading zeros that take part in the value.
constexpr int kUsedDigits = 18;
constexpr int kMaxExponent = 32767;

bool IsSkippedBeforeNumber(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

// Inside a decimal number a carriage return is ignored as well.
bool IsIgnoredInDecimal(unsigned char byte) { return IsSkippedBeforeNumber(byte) || byte == '\r'; }

bool IsDecimalDigit(int byte) { return byte >= '0' && byte <= '9'; }

// The value of a hexadecimal digit (either case), or -1.
int DigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The bytes of one number: a window of the text, read from `position` on.
struct Window {
  const Text& text;
  std::size_t position;
  std::size_t end;
};

Window OpenWindow(const Text& text, std::size_t start) {
  return {text, start, std::min(text.size(), start + kWindow)};
}

// The byte at the position, or -1 at the end of the window.
int Peek(const Window& window) {
  if (window.position >= window.end) return -1;
  return static_cast<unsigned char>(window.text[window.position]);
}

// Steps over the bytes a decimal number ignores and gives the next one.
int PeekDecimal(Window& window) {
  while (window.position < window.end &&
         IsIgnoredInDecimal(static_cast<unsigned char>(window.text[window.position]))) {
    ++window.position;
  }
  return Peek(window);
}

// The '%' and '&' suffixes, looked at once on the byte after the number.
// `plain` tells that a decimal number has neither point nor exponent.
void CheckDecimalSuffix(int suffix, double value, bool plain) {
  if (suffix == '%' && !(plain && value >= -32768.0 && value <= 32767.0)) {
    throw Failure(FailureKind::kTypeMismatch);
  }
  if (suffix == '&' && !(plain && value >= -2147483648.0 && value <= 2147483647.0)) {
    throw Failure(FailureKind::kTypeMismatch);
  }
}

double ParseDecimal(const Text& text, std::size_t start) {
  Window window = OpenWindow(text, start);
  int byte = PeekDecimal(window);
  bool negative = false;
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    ++window.position;
    byte = PeekDecimal(window);
  }

  // Significand: the used digits as an integer, and the power of ten that
  // places their last digit (dropped digits before the point raise it,
  // used digits after the point lower it).
  std::uint64_t digits = 0;
  int used = 0;
  int place = 0;
  bool point = false;
  for (;; ++window.position, byte = PeekDecimal(window)) {
    if (byte == '.' && !point) {
      point = true;
    } else if (IsDecimalDigit(byte)) {
      if (used == 0 && byte == '0') {
        if (point) --place;
      } else if (used < kUsedDigits) {
        digits = digits * 10 + static_cast<std::uint64_t>(byte - '0');
        ++used;
        if (point) --place;
      } else if (!point) {
        ++place;
      }
    } else {
      break;
    }
  }

  bool has_exponent = false;
  int exponent = 0;
  if (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') {
    has_exponent = true;
    ++window.position;
    byte = PeekDecimal(window);
    bool exponent_negative = false;
    if (byte == '+' || byte == '-') {
      exponent_negative = byte == '-';
      ++window.position;
      byte = PeekDecimal(window);
    }
    for (; IsDecimalDigit(byte); ++window.position, byte = PeekDecimal(window)) {
      exponent = std::min(exponent * 10 + (byte - '0'), kMaxExponent);
    }
    if (exponent_negative) exponent = -exponent;
  }

  // A significand of zeros is positive zero whatever the sign and exponent.
  double value = 0.0;
  if (digits != 0) {
    value = ScaleDecimalDigits(digits, exponent + place);
    if (negative) value = -value;
  }
  CheckDecimalSuffix(byte, value, !point && !has_exponent);
  return value;
}

// `start` is the position just after the '&'.
double ParseHexadecimalOrOctal(const Text& text, std::size_t start) {
  unsigned base = 8;
  if (start < text.size()) {
    const unsigned char selector = static_cast<unsigned char>(text[start]);
    if (selector == 'H' || selector == 'h') {
      base = 16;
      ++start;
    } else if (selector == 'O' || selector == 'o') {
      ++start;
    }
  }
  Window window = OpenWindow(text, start);
  int byte = Peek(window);
  bool negative = false;
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    ++window.position;
    byte = Peek(window);
  }
  std::uint64_t digits = 0;
  for (; byte >= 0; ++window.position, byte = Peek(window)) {
    const int digit = DigitValue(static_cast<unsigned char>(byte));
    if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
    digits = digits * base + static_cast<unsigned>(digit);
    // The form defines no value beyond 32 bits.
    if (digits > 0xFFFFFFFFu) throw Failure(FailureKind::kOverflow);
  }

  if (byte == '&') {
    // Long-integer suffix: the digits are used unchanged, not read as a
    // 16-bit pattern.
    if (digits > 2147483647u) throw Failure(FailureKind::kTypeMismatch);
    const double magnitude = static_cast<double>(digits);
    return negative && digits != 0 ? -magnitude : magnitude;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(digits);
  if (negative) bits = ~bits + 1;
  // A value with the upper 16 bits clear is a 16-bit pattern ('&HFFFF' is -1),
  // any other a 32-bit one.
  const std::int32_t value =
      (bits >> 16) == 0 ? static_cast<std::int16_t>(bits) : static_cast<std::int32_t>(bits);
  if (byte == '%' && (value < -32768 || value > 32767)) throw Failure(FailureKind::kTypeMismatch);
  return value;
}

}  // namespace

double ParseNumber(const Text& text) {
  std::size_t start = 0;
  while (start < text.size() && IsSkippedBeforeNumber(static_cast<unsigned char>(text[start]))) {
    ++start;
  }
  if (start < text.size() && text[start] == '&') return ParseHexadecimalOrOctal(text, start + 1);
  return ParseDecimal(text, start);
}

std::int16_t RoundToInteger(double value) {
  // Far out of range (or not a number at all): no rounding can help.
  if (!std::isfinite(value) || std::fabs(value) > 65536.0) throw Failure(FailureKind::kOverflow);
  // Below 2^16 the fraction is exact.
  double rounded = std::floor(value);
  const double fraction = value - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  if (rounded < -32768.0 || rounded > 32767.0) throw Failure(FailureKind::kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace kelvrn
