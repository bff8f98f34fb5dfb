// Many runs of the built program at once on one home path, in both ways
// the hand-off file is replaced: afterwards it always holds one run's whole
// eight lines. Each run spells the home path in its own way (more slashes
// before the last part), so that each writes lines of its own length: a
// file cut to another run's length, or a tail of another run's lines, shows.
// On the rename path a reader that reads the file while they run sees one
// run's lines whole, or the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/system_calls.h"
#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

constexpr int kRunsAtOnce = 32;
constexpr int kRounds = 5;
constexpr char kOldHandOff[] = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";

// The host: ANNA SMITH online, found in record 2; each round writes the old
// hand-off file anew.
const testing::HostLayout kHost = {
    .home_directory = "bbs",
    .caller_file = "1 ANNA SMITH A B C D 1 2 E\r\n",
    .configuration = "WF 1\r\n",
    .user_control_file = testing::UserRecords({"SOMEONE", "ANNA SMITH"}),
    .hand_off_file = testing::kNoFile,
};

// The home path as run `i` spells it: i + 1 slashes before its last part.
std::string SpelledHome(const testing::HostDirectory& host, int i) {
  return host.root() + std::string(static_cast<std::size_t>(i) + 1, '/') + "bbs";
}

// The hand-off file that a run on `home` writes.
std::string HandOffOf(const std::string& home) {
  return "ANNA SMITH\r\n 2 \r\n" + home + "\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
}

class RunsAtOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kRunsAtOnce; ++i) {
      expected_.insert(HandOffOf(SpelledHome(host_, i)));
    }
  }

  // One round: kRunsAtOnce runs started together, waited for; each must
  // end with the whole report.
  void RunRound() {
    // Put back by a rename, so that a reader never meets it half written;
    // in place where a second link shares it (the runs then rewrite it in
    // place too).
    const std::string file = home_ + "/kelvrn.dat";
    if (std::filesystem::exists(file) && std::filesystem::hard_link_count(file) > 1) {
      WriteBytes(file, kOldHandOff);
    } else {
      WriteBytes(host_.root() + "/old-hand-off", kOldHandOff);
      std::filesystem::rename(host_.root() + "/old-hand-off", file);
    }
    // Each run's report fits in its output pipe, so none waits for the
    // test to read it.
    std::vector<testing::StartedProgram> runs;
    for (int i = 0; i < kRunsAtOnce; ++i) {
      testing::ProgramOptions options;
      options.environment = {"GTPATH=" + SpelledHome(host_, i)};
      runs.push_back(testing::StartProgram(options));
    }
    for (testing::StartedProgram& started : runs) {
      const testing::ProgramRun run = testing::FinishProgram(started);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_FALSE(testing::FindFailureScreen(run.output)) << run.output;
    }
    EXPECT_TRUE(expected_.contains(ReadBytes(home_ + "/kelvrn.dat")))
        << ReadBytes(home_ + "/kelvrn.dat");
  }

  // A second link's path, beside the home path.
  std::string Second() const { return host_.root() + "/second"; }

  const testing::HostDirectory host_{kHost};
  const std::string home_ = host_.home();
  std::set<std::string> expected_;
};

TEST_F(RunsAtOnce, ByRenameTheFileIsOneRunsAndReadersNeverSeeAPart) {
  std::set<std::string> readable = expected_;
  readable.insert(kOldHandOff);
  testing::LoopBeside reader = testing::StartLoopBeside([&]() -> std::string {
    const int fd = open((home_ + "/kelvrn.dat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return readable.contains(bytes) ? "" : "torn: " + bytes;
  });
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunRound();
  }
  const testing::LoopReport read = testing::StopLoopBeside(reader);
  EXPECT_EQ(read.first_report, "");
  EXPECT_GT(read.steps, 0);
  // Nothing but the host's files is left: no temporary.
  EXPECT_EQ(testing::DirectoryEntries(home_),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
}

TEST_F(RunsAtOnce, InPlaceTheFileIsOneRunsWholeLines) {
  // A second hard link: every run rewrites the file in place.
  WriteBytes(home_ + "/kelvrn.dat", kOldHandOff);
  ASSERT_EQ(link((home_ + "/kelvrn.dat").c_str(), Second().c_str()), 0);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunRound();
    EXPECT_EQ(ReadBytes(Second()), ReadBytes(home_ + "/kelvrn.dat"));
  }
}

// A run that finds the file locked by another program waits; when the lock
// is held past the bounded wait, its open fails: the failure screen that
// names the hand-off file, and the file as it was. The waits are counted
// (the pause is the test's own), not timed.
int pauses = 0;
int lock_holder = -1;
int let_go_at = -1;
int CountedPause(pollfd*, nfds_t, int) {
  if (++pauses == let_go_at) close(lock_holder);
  return 0;
}

TEST_F(RunsAtOnce, ARunWaitsForARewriteInPlaceAndGivesUpInTheEnd) {
  WriteBytes(home_ + "/kelvrn.dat", kOldHandOff);
  ASSERT_EQ(link((home_ + "/kelvrn.dat").c_str(), Second().c_str()), 0);
  for (const int let_go : {2, -1}) {
    SCOPED_TRACE(let_go);
    WriteBytes(home_ + "/kelvrn.dat", kOldHandOff);
    const testing::ProgramRun run = testing::RunSequenceForked(
        {},
        [&] {
          // The lock is held on a descriptor of the child's own, as another
          // run would hold it; the child's pause lets it go.
          lock_holder = open((home_ + "/kelvrn.dat").c_str(), O_RDONLY | O_CLOEXEC);
          flock(lock_holder, LOCK_EX);
          pauses = 0;
          let_go_at = let_go;
          platform::posix::SystemCalls().poll = CountedPause;
        },
        {"GTPATH=" + home_});
    ASSERT_EQ(run.exit_status, 0);
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    if (let_go > 0) {
      EXPECT_FALSE(screen) << run.output;
      EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), HandOffOf(home_));
    } else {
      ASSERT_TRUE(screen) << run.output;
      EXPECT_EQ(screen->code_line, testing::ErrorOpening(home_, testing::screen::kHandOffFile));
      EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), kOldHandOff);
    }
  }
}

// A run whose in-place write is refused part way by the file-size limit
// leaves the first bytes of its lines and nothing of the old file after
// them, and shows the general failure screen.
TEST_F(RunsAtOnce, AFileSizeLimitCutsTheRewriteInPlaceAtWhatWasWritten) {
  const std::string old_file = std::string(kOldHandOff) + std::string(200, 'X');
  WriteBytes(home_ + "/kelvrn.dat", old_file);
  ASSERT_EQ(link((home_ + "/kelvrn.dat").c_str(), Second().c_str()), 0);
  for (const long limit : {5L, 20L}) {
    SCOPED_TRACE(limit);
    WriteBytes(home_ + "/kelvrn.dat", old_file);
    testing::ProgramOptions options;
    options.environment = {"GTPATH=" + home_};
    const testing::ProgramRun run = testing::RunProgramWithFileSizeLimit(options, limit);
    ASSERT_EQ(run.exit_status, 0);
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    ASSERT_TRUE(screen) << run.output;
    EXPECT_EQ(screen->code_line, "");
    EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"),
              HandOffOf(home_).substr(0, static_cast<std::size_t>(limit)));
  }
}

}  // namespace
}  // namespace kelvrn
