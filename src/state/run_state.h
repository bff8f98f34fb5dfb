// RunState: the one record of every value that passes between the steps of
// a run. It starts with every text empty and every number 0; nothing in it
// is ever reset.
#ifndef KELVRN_STATE_RUN_STATE_H_
#define KELVRN_STATE_RUN_STATE_H_

#include <cstdint>

#include "services/text_values.h"

namespace kelvrn {

// The step code: which file's open is under way, so that the failure report
// can name it; no open under way at every other moment. The numbers are the
// codes the failure screens are known by.
enum class StepCode : std::int16_t {
  kNoOpenUnderWay = 0,
  kNoHomePath = 1,
  kOpeningCallerFile = 2,
  kOpeningConfiguration = 3,
  kOpeningUserControlFile = 4,
  kOpeningHandOffForWriting = 5,
  kOpeningHandOffForReading = 6,
};

struct RunState {
  Text home_path;
  Text data_path;
  StepCode step_code = StepCode::kNoOpenUnderWay;
  Text caller_name;
  // The five settings of the configuration file, passed on unread.
  std::int16_t wf = 0;
  std::int16_t du = 0;
  std::int16_t hf = 0;
  std::int16_t of = 0;
  std::int16_t fg = 0;
  Text lan_path;
  // 1-based number of the caller's record, or the record count plus one.
  // 32-bit, so that a user control file of 32,767 records or more is still
  // searched to its end.
  std::int32_t record_index = 0;
  Text previous_caller;
};

}  // namespace kelvrn

#endif  // KELVRN_STATE_RUN_STATE_H_
