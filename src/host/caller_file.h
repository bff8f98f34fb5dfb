// The caller file "\gtuser.bbs": the host writes it while a caller is
// online; its first line describes the caller in ten space-separated fields.
#ifndef KELVRN_HOST_CALLER_FILE_H_
#define KELVRN_HOST_CALLER_FILE_H_

#include "services/text_values.h"
#include "state/run_state.h"

namespace kelvrn {

inline constexpr char kCallerFileName[] = "\\gtuser.bbs";

// Splits a caller line into its ten fields by the separator search rule,
// checks that fields 8 and 9 convert to 16-bit integers, and returns field
// 2, one space and field 3. Raises illegal argument when the line yields too
// few separators, overflow or type mismatch when field 8 or 9 does not
// convert.
Text CallerNameFromLine(const Text& caller_line);

// Reads the first line of data path + "\gtuser.bbs" and sets the caller
// name. Step code 2 while the open is under way.
void ReadCallerFile(RunState& state);

}  // namespace kelvrn

#endif  // KELVRN_HOST_CALLER_FILE_H_
