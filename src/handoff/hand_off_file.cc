#include "handoff/hand_off_file.h"

#include "services/printed_output.h"
#include "services/text_files.h"
#include "services/text_values.h"

namespace kelvrn {

void ReadPreviousCaller(RunState& state) {
  state.step_code = StepCode::kOpeningHandOffForReading;
  OpenFile(JoinText(state.home_path, kHandOffFileName), 1, kDefaultRecordLength, OpenMode::kRead);
  state.step_code = StepCode::kNoOpenUnderWay;
  state.previous_caller = ReadLine(1);
  CloseFile(1);
}

void WriteHandOff(RunState& state) {
  state.step_code = StepCode::kOpeningHandOffForWriting;
  OpenFile(JoinText(state.home_path, kHandOffFileName), 1, kDefaultRecordLength, OpenMode::kWrite);
  state.step_code = StepCode::kNoOpenUnderWay;
  SelectOutput(1);
  PrintLine(state.caller_name);
  SelectOutput(1);
  PrintIntegerLine(state.record_index);
  SelectOutput(1);
  PrintLine(state.data_path);
  for (const std::int16_t value : {state.wf, state.du, state.hf, state.of, state.fg}) {
    SelectOutput(1);
    PrintIntegerLine(value);
  }
  CloseFile(1);
}

}  // namespace kelvrn
