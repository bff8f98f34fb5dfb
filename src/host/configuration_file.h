// The configuration file "\gt.cnf": lines keyed FG, WF, DU, HF, OF and LR.
#ifndef KELVRN_HOST_CONFIGURATION_FILE_H_
#define KELVRN_HOST_CONFIGURATION_FILE_H_

#include "services/text_values.h"
#include "state/run_state.h"

namespace kelvrn {

inline constexpr char kConfigurationFileName[] = "\\gt.cnf";

// Applies one configuration line to the state: the first two bytes are the
// key, the third is skipped, the value is the rest. The five integer keys go
// through ParseNumber and RoundToInteger; LR sets the LAN path unchanged.
// Any other line changes nothing.
void ApplyConfigurationLine(const Text& line, RunState& state);

// Reads data path + "\gt.cnf" to its end. Step code 3 while the open is
// under way.
void ReadConfiguration(RunState& state);

}  // namespace kelvrn

#endif  // KELVRN_HOST_CONFIGURATION_FILE_H_
