// Text values: byte strings of 0 to 32,767 bytes in code page 437. Any byte
// may stand in a text, NUL included; positions count from 1. Nothing here
// changes case, trims blanks or converts characters.
#ifndef KELVRN_SERVICES_TEXT_VALUES_H_
#define KELVRN_SERVICES_TEXT_VALUES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvrn {

using Text = std::string;

// The length of the longest text. Passed as the length to MidText it asks
// for everything from the start position to the end.
inline constexpr int kMaxTextLength = 32767;

// The number of bytes, 0 to 32,767.
int TextLength(const Text& text);

// The bytes of a, then those of b. Illegal argument when the joined length
// would pass 32,767.
Text JoinText(const Text& a, const Text& b);

// True when both have the same length and the same byte at every position.
bool SameText(const Text& a, const Text& b);

// Position of the first occurrence of pattern at or after start, or 0.
// Illegal argument when start is below 1. An empty text gives 0; an empty
// pattern gives start when start is at most the length, else 0.
int FindText(int start, const Text& text, const Text& pattern);

// The first n bytes (all of them when n is at least the length). Illegal
// argument when n is negative.
Text LeftText(const Text& text, int n);

// At most length bytes from position start on. Illegal argument when length
// is negative (tested first) or start is below 1; empty when start is past
// the end.
Text MidText(const Text& text, int start, int length);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_TEXT_VALUES_H_
