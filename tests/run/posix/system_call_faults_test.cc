// Whole runs with each system call failed in turn, and killed at each call,
// through the system-call table, in forked copies of this test program.
//
// Every call of a run on a few host layouts is made to fail once with EIO,
// ENOSPC, EACCES, ENOMEM, EMFILE and EINTR. Each run must end with exit
// status 0 and one of the endings the run defines: the whole report (with
// "Mr. Nobody..." when the hand-off file could not be opened for reading),
// or the lines printed so far followed by the failure screen, or, when
// standard output itself refused the write, the line that says so on
// standard error. The hand-off file is then the old one or the whole new
// one, and no temporary is left. An interrupted call is retried: the run is
// as if nothing had happened. The host layouts and the judge of an ending
// are those of every system's sweep (support/fault_sweep).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/system_calls.h"
#include "support/fault_sweep.h"
#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using platform::posix::SystemCall;
using platform::posix::SystemCallName;
using platform::posix::SystemCalls;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::StartsWith;
using testing::SweepHost;
using testing::SweepLayout;
using testing::SweepLayoutName;
using testing::WriteBytes;

// Removes what a killed run left: the temporaries, checked apart.
void RemoveTemporaries(const std::string& dir) {
  for (const std::string& name : testing::DirectoryEntries(dir)) {
    if (name.rfind(".kelvrn.dat.", 0) == 0)
      std::filesystem::remove(std::filesystem::path(dir) / name);
  }
}

// What the hook of a child does at its chosen call.
enum class Act { kCount, kFail, kKill };
Act act = Act::kCount;
long chosen_call = -1;
int chosen_error = 0;

// The calls of a counted run, one a byte, in memory that the child shares
// with this process (a log file would take a descriptor and change the run).
constexpr std::size_t kMostCalls = 4096;
unsigned char* call_log = nullptr;
std::size_t* call_count = nullptr;

void ShareCallLog() {
  if (call_log != nullptr) return;
  void* shared = mmap(nullptr, kMostCalls + sizeof(std::size_t), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  call_count = static_cast<std::size_t*>(shared);
  call_log = static_cast<unsigned char*>(shared) + sizeof(std::size_t);
}

// Notes every call of a counted run; fails or kills at the chosen one.
int Hook(SystemCall call, long index) {
  if (act == Act::kCount && *call_count < kMostCalls) {
    call_log[(*call_count)++] = static_cast<unsigned char>(call);
  }
  if (index != chosen_call) return 0;
  if (act == Act::kKill) raise(SIGKILL);
  return act == Act::kFail ? chosen_error : 0;
}

// The home path comes from GTPATH, spelled as it is: an upper-cased
// command line would have the shared directories above it listed, whose
// entries other programs change meanwhile, and the calls of a run would
// differ from one run to the next.
std::vector<std::string> HomeFromEnvironment(const SweepHost& host) {
  return {"GTPATH=" + host.home()};
}

ProgramRun RunWith(const SweepHost& host, Act what, long call, int error) {
  return testing::RunSequenceForked(
      {},
      [&] {
        act = what;
        chosen_call = call;
        chosen_error = error;
        SystemCalls().hook = Hook;
      },
      HomeFromEnvironment(host));
}

// The names of the calls a clean run makes, in order.
std::vector<std::string> CallsOfACleanRun(const SweepHost& host, ProgramRun& clean) {
  ShareCallLog();
  *call_count = 0;
  clean = RunWith(host, Act::kCount, -1, 0);
  std::vector<std::string> calls;
  for (std::size_t i = 0; i < *call_count; ++i) {
    calls.emplace_back(SystemCallName(static_cast<SystemCall>(call_log[i])));
  }
  return calls;
}

// The directory's entries, with every temporary name (".kelvrn.dat.*").
std::set<std::string> Entries(const std::string& dir) {
  const std::vector<std::string> names = testing::DirectoryEntries(dir);
  return {names.begin(), names.end()};
}

// No temporary, nor any other file the host did not have, is left.
void ExpectNoTemporary(const SweepHost& host) {
  for (const std::string& path : host.Leftovers()) ADD_FAILURE() << "left over: " << path;
}

TEST(SystemCallFaults, EveryCallFailedOnceWithEachError) {
  const int errors[] = {EIO, ENOSPC, EACCES, ENOMEM, EMFILE, EINTR};
  for (const SweepLayout layout : testing::kSweepLayouts) {
    SCOPED_TRACE(SweepLayoutName(layout));
    const SweepHost host(layout);
    const std::string old_hand_off = host.HandOff();
    ProgramRun clean;
    const std::vector<std::string> calls = CallsOfACleanRun(host, clean);
    const testing::EndingJudge judge(clean, old_hand_off, host.HandOff());
    ASSERT_EQ(judge.CleanRunProblem(), "");
    ASSERT_GT(calls.size(), 10u);

    for (std::size_t call = 0; call < calls.size(); ++call) {
      for (const int error : errors) {
        SCOPED_TRACE("call " + std::to_string(call) + " (" + calls[call] + ") fails with " +
                     std::strerror(error));
        host.Restore();
        const ProgramRun run = RunWith(host, Act::kFail, static_cast<long>(call), error);
        const testing::SweepFault fault{
            error == EINTR, std::string("kelvrn: standard output: ") + std::strerror(error) + "\n"};
        EXPECT_EQ(judge.Judge(fault, run, host.HandOff(), host.Leftovers()), "");
      }
    }
  }
}

TEST(SystemCallFaults, KilledAtEachCall) {
  for (const SweepLayout layout : {SweepLayout::kExactNames, SweepLayout::kNoHandOffFile}) {
    SCOPED_TRACE(SweepLayoutName(layout));
    const SweepHost host(layout);
    const std::string old_hand_off = host.HandOff();
    ProgramRun clean;
    const std::vector<std::string> calls = CallsOfACleanRun(host, clean);
    const std::string new_hand_off = host.HandOff();
    // The new file has a name from the call after the one that gave it one
    // (the link of an unnamed file, or the open of a named temporary, in a
    // build without unnamed files) up to its rename: only a kill there
    // leaves the name behind (the next run removes it; see below).
    std::size_t rename = calls.size();
    for (std::size_t call = 0; call < calls.size(); ++call) {
      if (calls[call] == "rename") rename = call;
    }
    std::size_t named = rename;
    while (named > 0 && calls[named] != "linkat" && calls[named] != "open") --named;
    bool after_rename = false;
    for (std::size_t call = 0; call < calls.size(); ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call) + " (" + calls[call] + ")");
      host.Restore();
      const ProgramRun run = RunWith(host, Act::kKill, static_cast<long>(call), 0);
      ASSERT_EQ(run.end_signal, SIGKILL);
      const std::string hand_off = host.HandOff();
      EXPECT_EQ(hand_off, after_rename ? new_hand_off : old_hand_off);
      if (calls[call] == "rename") after_rename = true;
      if (call <= named || call > rename) ExpectNoTemporary(host);
      RemoveTemporaries(host.home());
    }
    EXPECT_TRUE(after_rename);
  }
}

// Sets the time of every temporary in `dir` back by `seconds`, as if the
// next run came that much later.
void AgeTemporaries(const std::string& dir, int seconds) {
  for (const std::string& name : Entries(dir)) {
    if (!StartsWith(name, ".kelvrn.dat.")) continue;
    const std::string path = (std::filesystem::path(dir) / name).string();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const timespec times[2] = {{info.st_atime - seconds, 0}, {info.st_mtime - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
}

TEST(SystemCallFaults, NothingAccumulatesAfterCrashes) {
  for (const bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous new file" : "named temporary");
    // A directory of its own: one test's temporaries are not another's.
    const SweepHost host(SweepLayout::kExactNames);
    ProgramRun clean;
    const std::vector<std::string> calls = CallsOfACleanRun(host, clean);
    std::size_t creation = calls.size();
    std::size_t rename = calls.size();
    // The new file is made by the open after the old file's; the rename
    // puts it in place.
    for (std::size_t call = 0; call < calls.size(); ++call) {
      if (calls[call] == "rename") rename = call;
    }
    for (std::size_t call = rename; call-- > 0;) {
      if (calls[call] == "open") {
        creation = call;
        break;
      }
    }
    ASSERT_LT(creation, rename);
    // Kill a run at each call from the creation of the new file up to the
    // rename, the rename included; each time one clean run follows.
    for (std::size_t call = creation; call <= rename; ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call) + " (" + calls[call] + ")");
      const ProgramRun killed = testing::RunSequenceForked(
          {},
          [&] {
            act = Act::kKill;
            chosen_call = static_cast<long>(call);
            SystemCalls().hook = Hook;
            if (!anonymous) {
              SystemCalls().open = [](const char* path, int flags, mode_t mode) -> int {
                if ((flags & O_TMPFILE) == O_TMPFILE) {
                  errno = EOPNOTSUPP;
                  return -1;
                }
                return open(path, flags, mode);
              };
            }
          },
          HomeFromEnvironment(host));
      ASSERT_EQ(killed.end_signal, SIGKILL);
      // What the killed run left is older by the next run of a node.
      AgeTemporaries(host.home(), 600);
      const ProgramRun next = testing::RunSequenceForked({host.home()});
      ASSERT_EQ(next.exit_status, 0);
      ASSERT_FALSE(testing::FindFailureScreen(next.output)) << next.output;
      EXPECT_EQ(Entries(host.home()),
                (std::set<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
    }
  }
}

TEST(SystemCallFaults, AFreshTemporaryOfAnotherRunIsLeftAlone) {
  const SweepHost host(SweepLayout::kExactNames);
  const std::string fresh = host.home() + "/.kelvrn.dat.Ab3dE9";
  const std::string other = host.home() + "/.kelvrn.dat.old";
  // Another node's run is writing its new file right now.
  WriteBytes(fresh, "WRITING\r\n");
  WriteBytes(other, "NOT A TEMPORARY NAME\r\n");
  AgeTemporaries(host.home(), 0);
  const ProgramRun run = testing::RunSequenceForked({host.home()});
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadBytes(fresh), "WRITING\r\n");
  AgeTemporaries(host.home(), 600);
  ASSERT_EQ(testing::RunSequenceForked({host.home()}).exit_status, 0);
  EXPECT_FALSE(testing::Exists(fresh));
  EXPECT_TRUE(testing::Exists(other));
}

}  // namespace
}  // namespace kelvrn
