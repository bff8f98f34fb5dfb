// The run sequence: the program's only driver. It prints the banner,
// resolves the home path, reads the caller file, the configuration file, the
// user control file and the hand-off file, prints a report line after each,
// and rewrites the hand-off file.
#ifndef KELVRN_RUN_RUN_SEQUENCE_H_
#define KELVRN_RUN_RUN_SEQUENCE_H_

#include <string_view>

#include "services/text_values.h"

namespace kelvrn {

// The home path: the command-line text when it is not empty, otherwise the
// value of GTPATH (empty when there is none).
Text ResolveHomePath(const Text& command_line_text, const char* const* environment);

// Runs the whole sequence once and returns the exit status, 0 in every case.
// `command_line` is the command line after the program's name as the
// platform hands it on (platform::ProgramArguments::command_line).
int RunSequence(std::string_view command_line, const char* const* environment);

}  // namespace kelvrn

#endif  // KELVRN_RUN_RUN_SEQUENCE_H_
