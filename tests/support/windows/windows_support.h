// Helpers of the Windows tests only: a program started with a command line
// given whole, and a directory that takes no new entry.
#ifndef KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_

#include <string>

#include "support/test_support.h"

namespace kelvrn::testing {

// RunProgram with the whole command line given (UTF-8): `program` is
// started with exactly `command_line`, its name spelled as the test wants
// it, quoted or not, and whatever follows it as it stands.
// options.arguments must be empty: the command line holds them.
ProgramRun RunCommandLine(const std::string& command_line, const ProgramOptions& options,
                          const std::string& program = ProgramPath());

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
