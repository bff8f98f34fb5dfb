// kelvrn: shows the caller online, the settings, the caller's record number
// and the previous caller, and rewrites the hand-off file.
//
// The whole command line is the home path, with one exception for the
// installed tool: when the only argument is exactly "--help" or "--version",
// the usage or the version is printed and the run does not take place.
#include <unistd.h>

#include <cstring>

#include "platform/process.h"
#include "platform/terminal.h"
#include "run/run_sequence.h"

namespace {

constexpr char kUsage[] =
    "Usage: kelvrn [HOME-PATH]\n"
    "       kelvrn --help | --version\n"
    "\n"
    "Shows the caller online, the host's settings, the caller's record number\n"
    "and the previous caller, then rewrites HOME-PATH\\kelvrn.dat for the programs\n"
    "run after it. HOME-PATH is the command line (upper-cased); when it is empty,\n"
    "the value of GTPATH. The exit status is always 0. See kelvrn(1).\n";

constexpr char kVersion[] = "kelvrn " KELVRN_VERSION "\n";

// Prints text to the standard output; returns true when the command line was
// one of the two words, so that the run is not to take place.
bool AnswerOptionWord(int argc, const char* const* argv) {
  if (argc != 2) return false;
  const char* text = nullptr;
  if (std::strcmp(argv[1], "--help") == 0) text = kUsage;
  if (std::strcmp(argv[1], "--version") == 0) text = kVersion;
  if (text == nullptr) return false;
  // As the bytes stand: no line end is translated on any platform.
  kelvrn::platform::WriteStandardOutput(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const kelvrn::platform::ProgramArguments arguments(argc, argv, environ);
  if (AnswerOptionWord(arguments.argc(), arguments.argv())) return 0;
  return kelvrn::RunSequence(arguments.argc(), arguments.argv(), arguments.environment());
}
