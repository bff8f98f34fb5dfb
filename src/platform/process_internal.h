// The joints of the process inside the platform layer: the command line
// of a platform that hands a program its arguments only, and the clean-ups
// that the terminal and the file system install for a run that is ended
// from outside. Nothing above the platform layer includes this.
#ifndef KELVRN_PLATFORM_PROCESS_INTERNAL_H_
#define KELVRN_PLATFORM_PROCESS_INTERNAL_H_

#include <string>

#include "platform/process.h"

namespace kelvrn::platform {

// The arguments after the program's name joined with single blanks: the
// command line of a platform that hands a program its arguments only.
std::string JoinedArguments(int argc, const char* const* argv);

// A clean-up run when SIGTERM or SIGHUP ends the run. It is called from the
// signal handler, so it must only use async-signal-safe calls.
using SignalCleanup = void (*)();

// Named slots, so that each layer installs its own clean-up once.
enum class CleanupSlot { kTerminal, kFiles };
void SetSignalCleanup(CleanupSlot slot, SignalCleanup cleanup);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_PROCESS_INTERNAL_H_
