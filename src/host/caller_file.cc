#include "host/caller_file.h"

#include <array>

#include "services/numbers_from_text.h"
#include "services/text_files.h"

namespace kelvrn {
namespace {

constexpr std::size_t kFieldCount = 10;
const Text kSeparator = " ";

}  // namespace

Text CallerNameFromLine(const Text& caller_line) {
  // Separator positions 1 to 9 are searched; position 0 stands before the
  // line and position 10 just after it. Each search starts two places after
  // the separator just found, so the byte right after a separator is never
  // taken as the next one; a search that finds nothing gives 0, and the next
  // one then starts from byte 2.
  std::array<int, kFieldCount + 1> position{};
  for (std::size_t k = 1; k < kFieldCount; ++k) {
    const int start = k == 1 ? 1 : position[k - 1] + 2;
    position[k] = FindText(start, caller_line, kSeparator);
  }
  position[kFieldCount] = TextLength(caller_line) + 1;

  // Field k lies strictly between positions k-1 and k. A missing separator
  // makes a negative length, which MidText refuses: the first such field
  // raises the failure.
  std::array<Text, kFieldCount + 1> field;
  for (std::size_t k = 1; k <= kFieldCount; ++k) {
    field[k] = MidText(caller_line, position[k - 1] + 1, position[k] - position[k - 1] - 1);
  }

  // Fields 8 and 9 are not used, but must convert to 16-bit integers.
  RoundToInteger(ParseNumber(field[8]));
  RoundToInteger(ParseNumber(field[9]));

  return JoinText(JoinText(field[2], kSeparator), field[3]);
}

void ReadCallerFile(RunState& state) {
  state.step_code = StepCode::kOpeningCallerFile;
  OpenFile(JoinText(state.data_path, kCallerFileName), 1, kDefaultRecordLength,
           OpenMode::kReadShared);
  state.step_code = StepCode::kNoOpenUnderWay;
  const Text caller_line = ReadLine(1);
  CloseFile(1);
  state.caller_name = CallerNameFromLine(caller_line);
}

}  // namespace kelvrn
