#include "host/configuration_file.h"

#include "services/failure.h"

namespace kelvrn {

// Placeholders until the host files are built.
void ApplyConfigurationLine(const Text&, RunState&) {}
void ReadConfiguration(RunState& state) {
  state.step_code = kOpeningConfiguration;
  throw Failure(FailureKind::kFileNotFound);
}

}  // namespace kelvrn
