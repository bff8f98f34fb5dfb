// The process: its command-line text, its environment, and its signals.
#ifndef KELVRN_PLATFORM_PROCESS_H_
#define KELVRN_PLATFORM_PROCESS_H_

#include <string>
#include <string_view>
#include <vector>

namespace kelvrn::platform {

// The program's own arguments (its name first) and environment entries
// ("NAME=value") as code page 437 texts, in the shape main receives them:
// each list ended by a null pointer, and the command line after the
// program's name. On Windows they are taken from the UTF-16 command line,
// split as the C runtime splits it, and from the UTF-16 environment block;
// elsewhere they are main's own, unchanged.
class ProgramArguments {
 public:
  ProgramArguments(int argc, const char* const* argv, const char* const* environment);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;

  int argc() const { return static_cast<int>(argv_.size()) - 1; }
  const char* const* argv() const { return argv_.data(); }
  const char* const* environment() const { return environment_.data(); }

  // The command line after the program's name, before the rules of
  // CommandLineText. On Windows it is the command line's own text from just
  // after the name, where the C runtime ends the name (a quoted name at its
  // closing quote, any other at the first blank or tab): the blanks, tabs
  // and quotes that follow stand as they were typed, the separator after the
  // name included, as DOS hands a program its command tail. Elsewhere it is
  // the arguments joined with single blanks (JoinedArguments).
  const std::string& command_line() const { return command_line_; }

 private:
  std::vector<std::string> texts_;  // the converted texts, where the platform converts
  std::string command_line_;
  std::vector<const char*> argv_;
  std::vector<const char*> environment_;
};

// The arguments after the program's name joined with single blanks: the
// command line of a platform that hands a program its arguments only.
std::string JoinedArguments(int argc, const char* const* argv);

// The command-line text of a command line after the program's name: ended
// before its first carriage return (the closing one of a command line that
// a script saved with CR LF line ends passes on) or NUL, leading blanks (20h
// only; a tab stays) dropped, a-z upper-cased; trailing blanks stay.
std::string CommandLineText(std::string_view command_line);

// The value of the environment entry named exactly `name` (byte for byte,
// upper case and all), unchanged; empty when there is none.
std::string EnvironmentValue(const char* const* environment, const std::string& name);

// A clean-up run when SIGTERM or SIGHUP ends the run. It is called from the
// signal handler, so it must only use async-signal-safe calls.
using SignalCleanup = void (*)();

// Named slots, so that each layer installs its own clean-up once.
enum class CleanupSlot { kTerminal, kFiles };
void SetSignalCleanup(CleanupSlot slot, SignalCleanup cleanup);

// From the start to the end of the run: SIGINT and SIGQUIT (the terminal's
// break keys) do not interrupt it, SIGXFSZ does not kill it (a refused write
// is reported as a failure instead), SIGPIPE does not kill it (a write to a
// reader that has gone is ignored), and SIGTERM and SIGHUP run the clean-ups
// and then end the process as that signal ends it.
void BeginSignalGuard();

// Restores the dispositions that BeginSignalGuard replaced.
void EndSignalGuard();

// Ends the process at once with the status: no clean-up, no buffer written,
// no allocation. For the end of a run that has no memory left.
[[noreturn]] void EndProcessAtOnce(int status);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_PROCESS_H_
