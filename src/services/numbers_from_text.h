// Numbers from text: the grammar by which a setting or a caller-file field
// becomes a number, and the rounding of that number to a 16-bit integer.
#ifndef KELVRN_SERVICES_NUMBERS_FROM_TEXT_H_
#define KELVRN_SERVICES_NUMBERS_FROM_TEXT_H_

#include <cstdint>

#include "services/text_values.h"

namespace kelvrn {

// Reads the number at the start of the text (decimal, or &H / &O forms with
// their suffixes) and returns its value; the rest of the text is ignored. A
// text with no number gives 0. Raises overflow when the magnitude would round
// past the largest double (or, for the &H / &O forms, when the digits need
// more than 32 bits), type mismatch for a '%' or '&' suffix on a number that
// does not qualify.
double ParseNumber(const Text& text);

// Rounds to the nearest integer, halves to the even one. Overflow when the
// result lies outside -32,768 to 32,767. Never gives a negative zero.
std::int16_t RoundToInteger(double value);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_NUMBERS_FROM_TEXT_H_
