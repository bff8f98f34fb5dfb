// The failure report: the one place where failures are handled. It decides
// from the step code alone what the user sees.
#ifndef KELVRN_RUN_FAILURE_REPORT_H_
#define KELVRN_RUN_FAILURE_REPORT_H_

#include "state/run_state.h"

namespace kelvrn {

enum class ReportOutcome {
  kResume,  // the hand-off file could not be opened for reading: go on at the previous-caller line
  kEndRun,  // the failure screen was shown: end the run
};

// Handles a caught failure, or the missing home path (step code 1). For step
// code 6 it sets the previous caller to "Mr. Nobody..." and asks for the
// resume; for every other code it prints the failure screen for that code
// and asks for the end of the run.
ReportOutcome ReportFailure(RunState& state);

}  // namespace kelvrn

#endif  // KELVRN_RUN_FAILURE_REPORT_H_
