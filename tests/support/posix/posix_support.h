// Helpers of the tests that exist on POSIX only: programs started on a pipe
// and sent signals, limits of a run, whole runs in forked copies of the
// test program, and the unprivileged test users.
#ifndef KELVRN_TESTS_SUPPORT_POSIX_POSIX_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_POSIX_POSIX_SUPPORT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kelvrn::testing {

// A directory short enough to hold a socket of a scratch directory:
// ScratchParent(), or /tmp when that is longer than kLongestSocketParent.
inline constexpr std::size_t kLongestSocketParent = 64;
std::string ShortScratchParent();

// The words that start the program: its path (ProgramPath), behind the
// emulator that runs the target's programs where the tests of another
// processor run under one (qemu-user).
std::vector<std::string> ProgramCommand();

// RunProgram with the file-size limit (RLIMIT_FSIZE) set to `bytes` for the
// program; its standard output, on a pipe, is not cut by it.
ProgramRun RunProgramWithFileSizeLimit(const ProgramOptions& options, long bytes);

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

// Another program beside the runs a test starts (the host rewriting its
// file, a reader): `step` called over and over in a process of its own
// until StopLoopBeside. A process and not a thread, since a fork while
// another thread runs can hang the child under qemu-user.
struct LoopBeside {
  int pid = -1;
  int stop_pipe = -1;    // the writing end; closed, it stops the loop
  int report_pipe = -1;  // the reading end
};
LoopBeside StartLoopBeside(const std::function<std::string()>& step);

// What the loop did: how many steps it took, and the first non-empty text
// that a step returned ("" when none did).
struct LoopReport {
  long steps = 0;
  std::string first_report;
};
LoopReport StopLoopBeside(LoopBeside& loop);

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
// root, the user does not exist, or CannotReachScratch() says why the user
// cannot reach the scratch directories.
std::string CannotRunAs(const std::string& user);

// Why a test user cannot reach the scratch directories ("" when it can): a
// directory on the way to ScratchParent() that not every user may search.
// The tests never change the mode of a directory they did not make, so such
// a TMPDIR is one to run the permission tests without.
std::string CannotReachScratch();

// Lets every user search `dir`, a scratch directory that the test made
// (a TempDir's, or one below it), so that a test user reaches what the test
// put in it; the directories above it are left as they are. Throws for any
// other directory.
void LetEveryoneSearch(const std::string& dir);

// Runs `body` in a forked child as `user` (its group and supplementary
// groups, then its user ID, from the user database), with TMPDIR set to a
// scratch directory of the user's own, and returns the child's exit status:
// body's result, or -1 when a signal ended it. Call only when
// CannotRunAs(user) is "" (it throws otherwise).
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

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_POSIX_POSIX_SUPPORT_H_
