// kelvrn: shows the caller online, the settings, the caller's record number
// and the previous caller, and rewrites the hand-off file.
//
// The whole command line is the home path, with one exception for the
// installed tool: when the only argument is exactly "--help" or "--version",
// the usage or the version is printed and the run does not take place.
#include <cstring>
#include <string>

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
// one of the two words, so that the run is not to take place. The word must
// be the one argument, and the command line after the program's name that
// word with nothing but blanks before it: where the program reads that text
// itself (Windows), a quoted word or one with a blank after it is a home
// path, as it is in the home path's own rules.
bool AnswerOptionWord(const kelvrn::platform::ProgramArguments& arguments) {
  if (arguments.argc() != 2) return false;
  const char* word = arguments.argv()[1];
  const char* text = nullptr;
  if (std::strcmp(word, "--help") == 0) text = kUsage;
  if (std::strcmp(word, "--version") == 0) text = kVersion;
  if (text == nullptr) return false;
  const std::string& command_line = arguments.command_line();
  const std::size_t start = command_line.find_first_not_of(' ');
  if (start == std::string::npos || command_line.compare(start, std::string::npos, word) != 0) {
    return false;
  }
  // As the bytes stand: no line end is translated on any platform.
  kelvrn::platform::WriteStandardOutput(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const kelvrn::platform::ProgramArguments arguments(argc, argv);
  if (AnswerOptionWord(arguments)) return 0;
  return kelvrn::RunSequence(arguments.command_line(), arguments.environment());
}
