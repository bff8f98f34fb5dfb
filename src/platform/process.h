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
// elsewhere they are main's own arguments and the process's environment,
// unchanged.
class ProgramArguments {
 public:
  ProgramArguments(int argc, const char* const* argv);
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

// The command-line text of a command line after the program's name: ended
// before its first carriage return (the closing one of a command line that
// a script saved with CR LF line ends passes on) or NUL, leading blanks (20h
// only; a tab stays) dropped, a-z upper-cased; trailing blanks stay.
std::string CommandLineText(std::string_view command_line);

// The value of the environment entry named exactly `name` (byte for byte,
// upper case and all), unchanged; empty when there is none.
std::string EnvironmentValue(const char* const* environment, const std::string& name);

// Protects the run from its start to its end: the break keys (SIGINT and
// SIGQUIT on POSIX, Ctrl+C and Ctrl+Break on Windows) do not interrupt it,
// a write that the file-size limit refuses is a failure of the run rather
// than its end (SIGXFSZ), a reader that has gone away does not end it
// (SIGPIPE), and an end forced on it (SIGTERM or SIGHUP; a closed console
// window or a logoff on Windows) first leaves the terminal usable and
// removes the run's temporary files.
void BeginRunProtection();

// Ends what BeginRunProtection began.
void EndRunProtection();

// Ends the process at once with the status: no clean-up, no buffer written,
// no allocation. For the end of a run that has no memory left.
[[noreturn]] void EndProcessAtOnce(int status);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_PROCESS_H_
