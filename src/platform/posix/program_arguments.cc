// The program's arguments and environment on POSIX: main's own bytes.
#include <unistd.h>

#include "platform/process.h"
#include "platform/process_internal.h"

namespace kelvrn::platform {

ProgramArguments::ProgramArguments(int argc, const char* const* argv) {
  const char* const* entries = environ;
  argv_.assign(argv, argv + argc);
  argv_.push_back(nullptr);
  command_line_ = JoinedArguments(argc, argv);
  if (entries != nullptr) {
    for (const char* const* entry = entries; *entry != nullptr; ++entry) {
      environment_.push_back(*entry);
    }
  }
  environment_.push_back(nullptr);
}

}  // namespace kelvrn::platform
