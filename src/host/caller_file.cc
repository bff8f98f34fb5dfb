#include "host/caller_file.h"

#include "services/failure.h"

namespace kelvrn {

// Placeholders until the host files are built.
Text CallerNameFromLine(const Text&) { throw Failure(FailureKind::kIllegalArgument); }
void ReadCallerFile(RunState& state) {
  state.step_code = kOpeningCallerFile;
  throw Failure(FailureKind::kFileNotFound);
}

}  // namespace kelvrn
