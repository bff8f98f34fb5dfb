#include "services/text_values.h"

#include "failure/failure.h"

namespace kelvrn {

int TextLength(const Text& text) { return static_cast<int>(text.size()); }

Text JoinText(const Text& a, const Text& b) {
  if (a.size() + b.size() > static_cast<std::size_t>(kMaxTextLength)) {
    throw Failure(FailureKind::kIllegalArgument);
  }
  Text joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  return joined;
}

bool SameText(const Text& a, const Text& b) { return a == b; }

int FindText(int start, const Text& text, const Text& pattern) {
  if (start < 1) throw Failure(FailureKind::kIllegalArgument);
  const int length = TextLength(text);
  if (length == 0) return 0;
  if (pattern.empty()) return start <= length ? start : 0;
  if (start > length) return 0;
  const std::size_t found = text.find(pattern, static_cast<std::size_t>(start - 1));
  return found == Text::npos ? 0 : static_cast<int>(found) + 1;
}

Text LeftText(const Text& text, int n) {
  if (n < 0) throw Failure(FailureKind::kIllegalArgument);
  return text.substr(0, static_cast<std::size_t>(n));
}

Text MidText(const Text& text, int start, int length) {
  if (length < 0) throw Failure(FailureKind::kIllegalArgument);
  if (start < 1) throw Failure(FailureKind::kIllegalArgument);
  if (start > TextLength(text)) return Text();
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

}  // namespace kelvrn
