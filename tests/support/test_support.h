// Helpers shared by the tests: scratch directories, byte files, and running
// the built program as a child process.
#ifndef KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <vector>

namespace kelvrn::testing {

// The sanitizer runtimes open files of their own when they report or check
// a type, so a test that takes every descriptor away cannot run under them.
#ifdef KELVRN_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// The text with a to z in upper case, as the program makes its command line.
std::string Upper(std::string text);

// A 512-byte user record: zeros, with the name (cut to 31 bytes) in the name
// field, bytes 1 to 31.
std::string UserRecord(const std::string& name);

// The names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

struct ProgramRun {
  std::string output;    // everything written to standard output
  std::string errors;    // everything written to standard error
  int exit_status = -1;  // the exit status, or -1 when a signal ended it
  int end_signal = 0;    // the signal that ended it, or 0
};

struct ProgramOptions {
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // NAME=value entries, the whole environment
  std::string working_directory;         // empty: the test's own
  long file_size_limit = -1;             // RLIMIT_FSIZE in bytes, -1 for none
  long open_files_limit = -1;            // RLIMIT_NOFILE, -1 for none
};

// Runs the built program with standard output and standard error sent to
// files and standard input from /dev/null, and waits for it.
ProgramRun RunProgram(const ProgramOptions& options);

// A program started with its standard output on a pipe of one page, so
// that it blocks in a write once it has more to say than the pipe holds and
// nobody reads: a test can then act on it while it runs.
struct StartedProgram {
  StartedProgram() = default;
  StartedProgram(StartedProgram&& other) noexcept;
  StartedProgram& operator=(StartedProgram&&) = delete;
  // A program that FinishProgram has not waited for is killed and waited for.
  ~StartedProgram();

  int pid = -1;
  int output_pipe = -1;      // the reading end
  std::string early_output;  // what WaitForOutput has read
  std::string errors_path;
  std::unique_ptr<TempDir> capture;
};
StartedProgram StartProgram(const ProgramOptions& options);

// Waits until the program has written its first byte (redirected output
// goes out line by line, as it is printed).
void WaitForOutput(StartedProgram& program);

// Sends the signal to a started program.
void SignalProgram(const StartedProgram& program, int signal_number);

// Reads the rest of the output and waits for the program.
ProgramRun FinishProgram(StartedProgram& program);

// The path of the built program.
const char* ProgramPath();

// The path of a file of the source tree, e.g. SourcePath("examples/gt.cnf").
std::string SourcePath(const std::string& relative);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
