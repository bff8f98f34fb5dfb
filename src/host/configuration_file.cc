#include "host/configuration_file.h"

#include <cstdint>

#include "services/numbers_from_text.h"
#include "services/text_files.h"

namespace kelvrn {
namespace {

// The value text starts at the fourth byte: the first two are the key and
// the third is skipped, whatever it is.
constexpr int kValueStart = 4;

}  // namespace

void ApplyConfigurationLine(const Text& line, RunState& state) {
  const Text key = LeftText(line, 2);
  // Each key is tested on its own, in this order; the keys differ, so a line
  // matches one of them at most.
  struct IntegerKey {
    const char* name;
    std::int16_t* value;
  };
  const IntegerKey integer_keys[] = {
      {"FG", &state.fg}, {"WF", &state.wf}, {"DU", &state.du}, {"HF", &state.hf}, {"OF", &state.of},
  };
  for (const IntegerKey& integer_key : integer_keys) {
    if (SameText(key, integer_key.name)) {
      *integer_key.value = RoundToInteger(ParseNumber(MidText(line, kValueStart, kMaxTextLength)));
    }
  }
  if (SameText(key, "LR")) state.lan_path = MidText(line, kValueStart, kMaxTextLength);
}

void ReadConfiguration(RunState& state) {
  state.step_code = StepCode::kOpeningConfiguration;
  OpenFile(JoinText(state.data_path, kConfigurationFileName), 1, kDefaultRecordLength,
           OpenMode::kRead);
  state.step_code = StepCode::kNoOpenUnderWay;
  while (!AtEnd(1)) ApplyConfigurationLine(ReadLine(1), state);
  CloseFile(1);
}

}  // namespace kelvrn
