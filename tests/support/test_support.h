// Helpers shared by the tests on every platform: scratch directories, byte
// files, running the built program as a child process with its output
// captured, capturing this process's own standard output, and the kind of a
// raised Failure. Each platform implements the scratch directories and the
// programs in support/<platform>/test_support.cc; the helpers that exist on
// one platform only are in support/posix/ and support/windows/.
#ifndef KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstddef>
#include <filesystem>
#include <functional>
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

// The directory that scratch directories are made in: the system's
// temporary directory. On POSIX that is $TMPDIR (or /tmp when it is unset
// or empty), made absolute; when it is no name the program can open as a
// DOS name (a comma, a semicolon, a control byte) or longer than
// kLongestScratchParent (a run's report on a scratch directory must fit on
// a screen of 25 rows), /tmp is used instead, and the tests say so once on
// standard error.
inline constexpr std::size_t kLongestScratchParent = 400;
std::string ScratchParent();

// A name of a test's file as std::filesystem takes it. The tests spell
// names as bytes on POSIX and as UTF-8 on Windows, where a long one takes
// the long form ("\\?\C:\...") so that it may pass 260 characters.
std::filesystem::path FileSystemPath(const std::string& name);

// `directory` and `name` joined with the platform's separator; a slash in
// `name` is a separator too.
std::string JoinPath(const std::string& directory, const std::string& name);

// A fresh directory in ScratchParent(), only its owner's, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() : TempDir(ScratchParent()) {}
  // A fresh directory in `parent`.
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // A name in the directory: JoinPath(path(), name).
  std::string File(const std::string& name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// The names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// Sets the time the file was last written to `seconds` before now, whole
// seconds.
void SetWrittenSecondsAgo(const std::string& path, long long seconds);

// The text with a to z in upper case, as the program makes its command line.
std::string Upper(std::string text);

bool StartsWith(const std::string& text, const std::string& start);

struct ProgramRun {
  std::string output;    // everything written to standard output
  std::string errors;    // everything written to standard error
  int exit_status = -1;  // the exit status, or -1 when a signal ended it
  int end_signal = 0;    // the signal that ended it, or 0 (always 0 on Windows)
};

struct ProgramOptions {
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // NAME=value entries, the whole environment
  std::string working_directory;         // empty: the test's own
};

// Runs the built program with standard output and standard error captured
// and standard input from the null device, and waits for it.
ProgramRun RunProgram(const ProgramOptions& options);

// Runs `body` with this process's standard output on a scratch file, and
// returns what reached it. Standard output comes back also when the body
// throws.
std::string CaptureStandardOutput(const std::function<void()>& body);

// The kind of the Failure that `action` raises, by its name ("file not
// found"), or "none" when it raises none.
std::string KindOf(const std::function<void()>& action);

// The path of the built program, or of the copy that UseProgramAt names.
const char* ProgramPath();

// Makes ProgramPath the program at `path` from now on in this process.
void UseProgramAt(const std::string& path);

// The path of a file of the source tree, e.g. SourcePath("examples/gt.cnf").
std::string SourcePath(const std::string& relative);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_TEST_SUPPORT_H_
