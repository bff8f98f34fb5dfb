#include "host/user_control_file.h"

#include "services/failure.h"

namespace kelvrn {

// Placeholder until the host files are built.
void FindUserRecord(RunState& state) {
  state.step_code = kOpeningUserControlFile;
  throw Failure(FailureKind::kFileNotFound);
}

}  // namespace kelvrn
