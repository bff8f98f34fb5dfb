// Helpers shared by the tests: scratch directories, byte files, and running
// the built program as a child process.
#ifndef KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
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

// The directory that scratch directories are made in: $TMPDIR (or /tmp
// when it is unset or empty), made absolute. When that is no name the
// program can open as a DOS name (a comma, a semicolon, a control byte) or
// longer than kLongestScratchParent (a run's report on a scratch directory
// must fit on a screen of 25 rows), /tmp is used instead, and the tests say
// so once on standard error.
inline constexpr std::size_t kLongestScratchParent = 400;
std::string ScratchParent();

// A directory short enough to hold a socket of a scratch directory:
// ScratchParent(), or /tmp when that is longer than kLongestSocketParent.
inline constexpr std::size_t kLongestSocketParent = 64;
std::string ShortScratchParent();

// A fresh directory in ScratchParent(), removed with everything in it when
// the object goes.
class TempDir {
 public:
  TempDir() : TempDir(ScratchParent()) {}
  // A fresh directory in `parent`.
  explicit TempDir(const std::string& parent);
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

// Sets the time the file was last written to `seconds` before now, whole
// seconds.
void SetWrittenSecondsAgo(const std::string& path, long long seconds);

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

bool StartsWith(const std::string& text, const std::string& start);

// A redirected output that ends with the failure screen, in its parts: the
// lines printed before it, and its code line ("" when it names no file,
// else "   Error opening " + path + file name + line end).
struct FailureScreen {
  std::string printed_before;
  std::string code_line;
};

// The failure screen that ends `output` (the bell, the heading, the blank
// line, the code line if any, the closing line), or nothing when the output
// does not end with a whole one.
std::optional<FailureScreen> FindFailureScreen(const std::string& output);

// Runs the whole sequence (RunSequence) on `arguments` and `environment`
// (NAME=value entries, the whole environment) in a forked copy of this test
// program: standard input from /dev/null, standard output and standard
// error to files, `prepare` run in the child first (to set limits, or to
// point the system-call table at the test's own functions). The child's
// exit status is RunSequence's result.
ProgramRun RunSequenceForked(const std::vector<std::string>& arguments,
                             const std::function<void()>& prepare = {},
                             const std::vector<std::string>& environment = {});

// The unprivileged users that the permission tests run as: two node users
// of one board, both in the group kNodeGroup. CI makes them (.ci/run).
inline constexpr char kTestUser[] = "kelvrn-test";
inline constexpr char kSecondTestUser[] = "kelvrn-test2";
inline constexpr char kNodeGroup[] = "kelvrn-nodes";

// Why RunAsUser cannot run here ("" when it can): the tests are not run as
// root, or the user does not exist.
std::string CannotRunAs(const std::string& user);

// Runs `body` in a forked child as `user` (its group and supplementary
// groups, then its user ID, from the user database), with TMPDIR set to a
// scratch directory of the user's own, and returns the child's exit status:
// body's result, or -1 when a signal ended it. Call only when
// CannotRunAs(user) is "".
int RunAsUser(const std::string& user, const std::function<int()>& body);

// RunProgram as `user` (RunAsUser): the built program runs with that
// user's IDs, and what it wrote comes back to the test. Call only when
// CannotRunAs(user) is "".
ProgramRun RunProgramAsUser(const std::string& user, const ProgramOptions& options);

// Skips the test, with the reason, when it cannot run as `user`.
#define KELVRN_SKIP_UNLESS_USER(user)                                       \
  do {                                                                      \
    const std::string kelvrn_reason = ::kelvrn::testing::CannotRunAs(user); \
    if (!kelvrn_reason.empty()) GTEST_SKIP() << kelvrn_reason;              \
  } while (false)

// Makes `path` and each directory above it searchable by every user, so
// that a test user reaches a scratch directory below a private one.
void MakeReachable(const std::string& path);

// The path of the built program, or of the copy that UseProgramAt names.
const char* ProgramPath();

// Makes ProgramPath the program at `path` from now on in this process.
void UseProgramAt(const std::string& path);

// The path of a file of the source tree, e.g. SourcePath("examples/gt.cnf").
std::string SourcePath(const std::string& relative);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
