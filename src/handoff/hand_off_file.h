// The hand-off file "\kelvrn.dat" in the home path: eight lines for the
// programs run after this one; its first line is the next run's previous
// caller.
#ifndef KELVRN_HANDOFF_HAND_OFF_FILE_H_
#define KELVRN_HANDOFF_HAND_OFF_FILE_H_

#include "state/run_state.h"

namespace kelvrn {

inline constexpr char kHandOffFileName[] = "\\kelvrn.dat";

// Reads the first line of home path + "\kelvrn.dat" as the previous caller.
// Step code 6 while the open is under way: a failed open is handled by the
// failure report, which supplies "Mr. Nobody...".
void ReadPreviousCaller(RunState& state);

// Replaces home path + "\kelvrn.dat" with the eight lines: caller name,
// record index, data path, WF, DU, HF, OF, FG. Step code 5 while the open is
// under way.
void WriteHandOff(RunState& state);

}  // namespace kelvrn

#endif  // KELVRN_HANDOFF_HAND_OFF_FILE_H_
