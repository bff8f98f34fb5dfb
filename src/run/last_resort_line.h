// The last-resort message: the one line on standard error for a failure
// that the failure report cannot show, because it was raised while the
// report itself ran, or before the console was there, or because memory
// has run out even for the report.
#ifndef KELVRN_RUN_LAST_RESORT_LINE_H_
#define KELVRN_RUN_LAST_RESORT_LINE_H_

#include <string_view>

#include "failure/failure.h"

namespace kelvrn {

// Writes the line for `failure` through `write`, piece by piece, allocating
// nothing, so that it serves when memory has run out too:
//   "kelvrn: " kind `when`, then, when the operating system refused a call,
//   ": " call, " " file (when it names one), ": " the system's message and
//   its error number (when it gave one), and the line end.
// For example "kelvrn: out of memory" or, for a refused write,
// "kelvrn: disk full: write /home/bbs/kelvrn.dat: No space left on device
// (errno 28)".
void WriteLastResortLine(const Failure& failure, std::string_view when,
                         void (*write)(std::string_view bytes));

}  // namespace kelvrn

#endif  // KELVRN_RUN_LAST_RESORT_LINE_H_
