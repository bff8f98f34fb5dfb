// The user control file "\_user.ctl": one 512-byte record per user, the
// name in bytes 1 to 31 of each.
#ifndef KELVRN_HOST_USER_CONTROL_FILE_H_
#define KELVRN_HOST_USER_CONTROL_FILE_H_

#include <cstdint>

#include "services/text_values.h"
#include "state/run_state.h"

namespace kelvrn {

inline constexpr char kUserControlFileName[] = "\\_user.ctl";
inline constexpr int kUserRecordLength = 512;
inline constexpr int kNameFieldOffset = 1;
inline constexpr int kNameFieldWidth = 31;

// Searches data path + "\_user.ctl" for the first record whose name field
// begins with the caller name, byte for byte, and sets the record index: that
// record's number from 1, or the record count plus one. A missing file is
// created empty. Step code 4 while the open is under way.
void FindUserRecord(RunState& state);

}  // namespace kelvrn

#endif  // KELVRN_HOST_USER_CONTROL_FILE_H_
