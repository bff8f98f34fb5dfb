// CallerNameFromLine over arbitrary caller lines: only illegal argument
// (too few separators by the search rule), overflow and type mismatch
// (fields 8 and 9); and on success the caller name is field 2, one space and
// field 3, the fields cut between the separators that the search rule finds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "failure/failure.h"
#include "fuzz_support.h"
#include "host/caller_file.h"
#include "services/numbers_from_text.h"

namespace kelvrn::fuzz {
namespace {

constexpr int kFields = 10;

// The 1-based position of the first space at or after start, or 0.
int FindSpace(const std::string& line, int start) {
  const std::size_t found = line.find(' ', static_cast<std::size_t>(start - 1));
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

struct Split {
  std::array<std::string, kFields + 1> field;  // 1 to 10
  bool complete = true;                        // no field of negative length
};

// The search rule: the first search from byte 1, each next one from two
// places after the separator just found (from byte 2 after a search that
// found nothing); position 0 stands before the line and position 10 just
// after it. Field k lies strictly between positions k-1 and k.
Split SplitByTheRule(const std::string& line) {
  std::array<int, kFields + 1> position{};
  for (int k = 1; k < kFields; ++k) position[k] = FindSpace(line, k == 1 ? 1 : position[k - 1] + 2);
  position[kFields] = static_cast<int>(line.size()) + 1;
  Split split;
  for (int k = 1; k <= kFields; ++k) {
    const int length = position[k] - position[k - 1] - 1;
    if (length < 0) {
      split.complete = false;
      return split;
    }
    const auto start = static_cast<std::size_t>(position[k - 1]);
    split.field[k] =
        start < line.size() ? line.substr(start, static_cast<std::size_t>(length)) : "";
  }
  return split;
}

// The failure that converting fields 8 and 9 raises, if any.
std::optional<FailureKind> ConversionFailure(const Split& split) {
  try {
    RoundToInteger(ParseNumber(split.field[8]));
    RoundToInteger(ParseNumber(split.field[9]));
  } catch (const Failure& failure) {
    return failure.kind();
  }
  return std::nullopt;
}

}  // namespace
}  // namespace kelvrn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvrn;
  using namespace kelvrn::fuzz;
  if (size > static_cast<std::size_t>(kMaxTextLength)) return 0;  // not a text
  const Text line = TextFromBytes(data, size);

  std::optional<Text> name;
  std::optional<FailureKind> failure;
  try {
    name = CallerNameFromLine(line);
  } catch (const Failure& caught) {
    RequireKind(caught,
                {FailureKind::kIllegalArgument, FailureKind::kOverflow, FailureKind::kTypeMismatch},
                "CallerNameFromLine");
    failure = caught.kind();
  }

  const Split split = SplitByTheRule(line);
  if (!split.complete) {
    Require(failure == FailureKind::kIllegalArgument,
            "a line with too few separators by the search rule is illegal argument");
    return 0;
  }
  const std::optional<FailureKind> conversion = ConversionFailure(split);
  Require(failure == conversion, "fields 8 and 9 fail exactly when they do not convert");
  if (!name) return 0;
  Require(*name == split.field[2] + " " + split.field[3],
          "the caller name is field 2, one space and field 3");
  Require(name->size() < line.size(), "the caller name is a part of the line");
  return 0;
}
