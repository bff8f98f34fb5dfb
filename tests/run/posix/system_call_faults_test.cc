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
// as if nothing had happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/system_calls.h"
#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using platform::posix::SystemCall;
using platform::posix::SystemCallName;
using platform::posix::SystemCalls;
using testing::HostDirectory;
using testing::HostFile;
using testing::HostLayout;
using testing::kNoFile;
using testing::Lines;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::StartsWith;
using testing::UserRecords;
using testing::WriteBytes;
namespace screen = testing::screen;

constexpr char kOldHandOff[] = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";

enum class Layout { kExactNames, kOtherCase, kLanPathWithoutUserFile, kNoHandOffFile };

// ANNA SMITH online, found in record 2, and an old hand-off file; or the
// host's files in upper case; or a LAN path whose directory has no user
// control file; or no hand-off file yet.
HostLayout LayoutOf(Layout layout) {
  const bool lan = layout == Layout::kLanPathWithoutUserFile;
  return {.home_directory = "home",
          .caller_file = "1 ANNA SMITH A B C D 1 2 E\r\n",
          .configuration = Lines({"WF 1", "FG -2"}) + (lan ? "LR {lan}\r\n" : ""),
          .user_control_file = lan ? HostFile(kNoFile) : UserRecords({"SOMEONE", "ANNA SMITH"}),
          .hand_off_file = layout == Layout::kNoHandOffFile ? HostFile(kNoFile) : kOldHandOff,
          .lan_directory = lan ? "lan" : "",
          .upper_case =
              layout == Layout::kOtherCase ? testing::kAllHostFiles : std::vector<std::string>{}};
}

// A host directory, and the paths of the host's files, with those of the
// files a run may make: the hand-off file, and a missing user control file,
// made empty.
struct Host {
  explicit Host(Layout layout) : directory(LayoutOf(layout)) {
    for (const std::string& name : testing::DirectoryEntries(home())) {
      original.insert(testing::JoinPath(home(), name));
    }
    original.insert(HandOffPath());
    if (!directory.lan().empty()) original.insert(LanUserControlFile());
  }
  const std::string& home() const { return directory.home(); }
  std::string HandOffPath() const { return directory.File(testing::kHandOffFileName); }
  std::string LanUserControlFile() const {
    return testing::JoinPath(directory.lan(), testing::kUserControlFileName);
  }

  const HostDirectory directory;
  std::set<std::string> original;
};

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kExactNames:
      return "exact names";
    case Layout::kOtherCase:
      return "names in another case";
    case Layout::kLanPathWithoutUserFile:
      return "a LAN path without a user control file";
    case Layout::kNoHandOffFile:
      return "no hand-off file";
  }
  return "";
}

// The hand-off file's bytes, or "(none)".
std::string HandOffOf(const Host& host) {
  return testing::Exists(host.HandOffPath()) ? ReadBytes(host.HandOffPath()) : "(none)";
}

// Puts a host back as it was before a run; what a run left beside its
// files goes.
void RestoreHost(const Host& host, Layout layout) {
  for (const std::string* dir : {&host.home(), &host.directory.lan()}) {
    if (dir->empty()) continue;
    for (const std::string& name : testing::DirectoryEntries(*dir)) {
      const std::string path = *dir + "/" + name;
      if (!host.original.contains(path)) std::filesystem::remove(path);
    }
  }
  if (layout == Layout::kNoHandOffFile) {
    std::filesystem::remove(host.HandOffPath());
  } else {
    WriteBytes(host.HandOffPath(), kOldHandOff);
  }
  if (!host.directory.lan().empty()) std::filesystem::remove(host.LanUserControlFile());
}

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
std::vector<std::string> HomeFromEnvironment(const Host& host) { return {"GTPATH=" + host.home()}; }

ProgramRun RunWith(const Host& host, Act what, long call, int error) {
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
std::vector<std::string> CallsOfACleanRun(const Host& host, ProgramRun& clean) {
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

// What a clean run prints before the open of the file that a failure
// screen's code line names: everything before the report line that the
// file's reading leads to (the banner and the home path line come before
// the caller file), or the whole report for the hand-off file, which is
// opened for writing after it. Found by the labels, since a long home path
// wraps its lines. Nothing for a code line that names no such file.
std::optional<std::string> PrintedBeforeTheOpen(const std::string& code_line,
                                                const std::string& clean_output) {
  const std::pair<const char*, const char*> files[] = {
      {screen::kCallerFile, screen::kCallerLabel},
      {screen::kConfigurationFile, screen::kLanPathLabel},
      {screen::kUserControlFile, screen::kRecordNumberLabel},
      {screen::kHandOffFile, nullptr}};
  for (const auto& [name, next_label] : files) {
    const std::string ending = std::string(name) + "\r\n";
    if (code_line.size() <= ending.size() ||
        code_line.compare(code_line.size() - ending.size(), ending.size(), ending) != 0) {
      continue;
    }
    if (next_label == nullptr) return clean_output;
    const std::size_t at = clean_output.find("\r\n" + std::string(next_label));
    if (at == std::string::npos) return std::nullopt;
    return clean_output.substr(0, at + 2);
  }
  return std::nullopt;
}

// No temporary, nor any other file the host did not have, is left.
void ExpectNoTemporary(const Host& host) {
  for (const std::string* dir : {&host.home(), &host.directory.lan()}) {
    if (dir->empty()) continue;
    for (const std::string& name : Entries(*dir)) {
      const std::string path = (std::filesystem::path(*dir) / name).string();
      EXPECT_TRUE(host.original.contains(path)) << path;
    }
  }
}

TEST(SystemCallFaults, EveryCallFailedOnceWithEachError) {
  const Layout layouts[] = {Layout::kExactNames, Layout::kOtherCase,
                            Layout::kLanPathWithoutUserFile, Layout::kNoHandOffFile};
  const int errors[] = {EIO, ENOSPC, EACCES, ENOMEM, EMFILE, EINTR};
  for (const Layout layout : layouts) {
    SCOPED_TRACE(LayoutName(layout));
    Host host(layout);
    const std::string old_hand_off = HandOffOf(host);
    ProgramRun clean;
    const std::vector<std::string> calls = CallsOfACleanRun(host, clean);
    ASSERT_EQ(clean.exit_status, 0);
    ASSERT_FALSE(testing::FindFailureScreen(clean.output)) << clean.output;
    const std::string new_hand_off = HandOffOf(host);
    ASSERT_NE(new_hand_off, old_hand_off);
    ASSERT_GT(calls.size(), 10u);
    // The report of a run whose read of the previous caller failed.
    std::string nobody = clean.output;
    const std::string previous = screen::kPreviousCallerLabel;
    const std::size_t at = nobody.find(previous) + previous.size();
    nobody.replace(at, nobody.find("\r\n", at) - at, "Mr. Nobody...");

    for (std::size_t call = 0; call < calls.size(); ++call) {
      for (const int error : errors) {
        SCOPED_TRACE("call " + std::to_string(call) + " (" + calls[call] + ") fails with " +
                     std::strerror(error));
        RestoreHost(host, layout);
        const ProgramRun run = RunWith(host, Act::kFail, static_cast<long>(call), error);
        ASSERT_EQ(run.end_signal, 0);
        ASSERT_EQ(run.exit_status, 0);
        const std::string hand_off = HandOffOf(host);
        ExpectNoTemporary(host);
        if (error == EINTR) {
          EXPECT_EQ(run.output, clean.output);
          EXPECT_EQ(run.errors, "");
          EXPECT_EQ(hand_off, new_hand_off);
          continue;
        }
        const std::string refused = std::string("kelvrn: standard output: ") +
                                    std::strerror(error == ENOSPC ? ENOSPC : error) + "\n";
        if (run.errors == refused) {
          // Standard output refused the report; the run itself went on.
          EXPECT_TRUE(StartsWith(clean.output, run.output) || StartsWith(nobody, run.output));
          EXPECT_EQ(hand_off, new_hand_off);
          continue;
        }
        EXPECT_EQ(run.errors, "");
        if (run.output == clean.output || run.output == nobody) {
          EXPECT_EQ(hand_off, new_hand_off);
          continue;
        }
        // The lines printed so far, then the failure screen; the hand-off
        // file as it was.
        const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
        ASSERT_TRUE(screen.has_value()) << run.output;
        EXPECT_TRUE(StartsWith(clean.output, screen->printed_before) ||
                    StartsWith(nobody, screen->printed_before))
            << screen->printed_before;
        // A screen that names a file comes at the moment that file is
        // opened: after the lines that come before its open.
        if (!screen->code_line.empty()) {
          const std::optional<std::string> before =
              PrintedBeforeTheOpen(screen->code_line, clean.output);
          ASSERT_TRUE(before.has_value()) << screen->code_line;
          EXPECT_EQ(screen->printed_before, *before) << screen->code_line;
        }
        EXPECT_EQ(hand_off, old_hand_off);
      }
    }
  }
}

TEST(SystemCallFaults, KilledAtEachCall) {
  for (const Layout layout : {Layout::kExactNames, Layout::kNoHandOffFile}) {
    SCOPED_TRACE(LayoutName(layout));
    Host host(layout);
    const std::string old_hand_off = HandOffOf(host);
    ProgramRun clean;
    const std::vector<std::string> calls = CallsOfACleanRun(host, clean);
    const std::string new_hand_off = HandOffOf(host);
    bool after_rename = false;
    for (std::size_t call = 0; call < calls.size(); ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call) + " (" + calls[call] + ")");
      RestoreHost(host, layout);
      const ProgramRun run = RunWith(host, Act::kKill, static_cast<long>(call), 0);
      ASSERT_EQ(run.end_signal, SIGKILL);
      const std::string hand_off = HandOffOf(host);
      EXPECT_EQ(hand_off, after_rename ? new_hand_off : old_hand_off);
      if (calls[call] == "rename") after_rename = true;
      // Only a kill between the link of the new file and its rename leaves
      // a name behind (the next run removes it; see below).
      if (calls[call] != "rename") ExpectNoTemporary(host);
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
    Host host(Layout::kExactNames);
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
  Host host(Layout::kExactNames);
  // Another node's run is writing its new file right now.
  WriteBytes(testing::JoinPath(host.home(), ".kelvrn.dat.Ab3dE9"), "WRITING\r\n");
  WriteBytes(testing::JoinPath(host.home(), ".kelvrn.dat.old"), "NOT A TEMPORARY NAME\r\n");
  AgeTemporaries(host.home(), 0);
  const ProgramRun run = testing::RunSequenceForked({host.home()});
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadBytes(testing::JoinPath(host.home(), ".kelvrn.dat.Ab3dE9")), "WRITING\r\n");
  AgeTemporaries(host.home(), 600);
  ASSERT_EQ(testing::RunSequenceForked({host.home()}).exit_status, 0);
  EXPECT_FALSE(testing::Exists(testing::JoinPath(host.home(), ".kelvrn.dat.Ab3dE9")));
  EXPECT_TRUE(testing::Exists(testing::JoinPath(host.home(), ".kelvrn.dat.old")));
}

}  // namespace
}  // namespace kelvrn
