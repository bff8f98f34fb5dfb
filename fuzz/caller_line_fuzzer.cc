// CallerNameFromLine over arbitrary caller lines: only illegal argument
// (too few separators by the search rule), overflow and type mismatch
// (fields 8 and 9); and on success the caller name is field 2, one space and
// field 3. The fields are read here in one pass over the line, apart from
// the reader's own searches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "fuzz_support.h"
#include "host/caller_file.h"
#include "services/numbers_from_text.h"

namespace kelvrn::fuzz {
namespace {

constexpr int kFields = 10;

struct Split {
  std::array<std::string, kFields + 1> field;  // 1 to 10
  bool complete = true;                        // all nine separators found
};

// The fields read in one pass over the line, not by the searches the reader
// makes: a blank is a separator unless it comes right after the separator
// before it (each search starts two places after the last one found). The
// line must hold nine separators; a search that finds none makes a field of
// negative length, which the reader refuses. Field 1 runs up to the first
// separator, field k from the one before to the next, field 10 to the end.
Split SplitInOnePass(const std::string& line) {
  std::vector<std::size_t> separators;
  std::size_t allowed = 0;
  for (std::size_t i = 0; i < line.size() && separators.size() < kFields - 1; ++i) {
    if (line[i] != ' ' || i < allowed) continue;
    separators.push_back(i);
    allowed = i + 2;
  }
  Split split;
  if (separators.size() != kFields - 1) {
    split.complete = false;
    return split;
  }
  std::size_t start = 0;
  for (int k = 1; k <= kFields; ++k) {
    const std::size_t end = k < kFields ? separators[static_cast<std::size_t>(k - 1)] : line.size();
    split.field[static_cast<std::size_t>(k)] = line.substr(start, end - start);
    start = end + 1;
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

  const Split split = SplitInOnePass(line);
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
