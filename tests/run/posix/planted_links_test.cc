// Symbolic links on the way to the host's files and the hand-off file: the
// built program, run as a node user or as root, follows a link only when it
// belongs to the runner or to the owner of the directory that holds it, and
// never creates a file where a link points and nothing is. A home path that
// other users may write (sticky and world-writable, as a shared board
// directory often is) holds links planted by another user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::HostDirectory;
using testing::HostLayout;
using testing::kSecondTestUser;
using testing::kTestUser;
using testing::ReadBytes;
using testing::ReportLine;
using testing::UserRecords;
using testing::WriteBytes;
namespace screen = testing::screen;

constexpr char kCallerLine[] = "1 ANNA SMITH A B C D 1 2 E\r\n";
constexpr char kOldHandOff[] = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
constexpr char kTheirs[] = "A FILE OF THE RUNNER'S\r\n";

uid_t UidOf(const std::string& user) { return user.empty() ? 0 : getpwnam(user.c_str())->pw_uid; }
gid_t GidOf(const std::string& user) { return user.empty() ? 0 : getpwnam(user.c_str())->pw_gid; }

void Own(const std::string& path, const std::string& user, unsigned mode) {
  ASSERT_EQ(lchown(path.c_str(), UidOf(user), GidOf(user)), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The host: ANNA SMITH online, and an old hand-off file, in "bbs" below the
// scratch directory.
const HostLayout kHost = {
    .home_directory = "bbs",
    .caller_file = kCallerLine,
    .configuration = "WF 1\r\n",
    .user_control_file = UserRecords({"ANNA SMITH"}),
    .hand_off_file = kOldHandOff,
};

// The host's files in `dir` owned by `user`.
void OwnHostFiles(const std::string& dir, const std::string& user, unsigned mode) {
  for (const char* file : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    Own(dir + "/" + file, user, mode);
  }
}

// Who a link belongs to.
enum class LinkOwner { kRunner, kDirectoryOwner, kAnotherUser };

struct Case {
  const char* what;
  const char* name;     // the entry of the home path that is a link
  bool target_exists;   // the link names a file, or nothing
  const char* runner;   // kTestUser, kSecondTestUser, or "" for root
  LinkOwner owner;      // of the link
  const char* refused;  // the file the failure screen names, or "" when the run goes on
};

// The home path belongs to kTestUser and is sticky and world-writable: the
// other node user, kSecondTestUser, may put entries there.
constexpr char kHomeOwner[] = "kelvrn-test";
static_assert(std::string_view(kHomeOwner) == kTestUser);

TEST(PlantedLinks, FollowedOnlyWhenTheRunnerOrTheDirectorysOwnerMadeThem) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  KELVRN_SKIP_UNLESS_USER(kSecondTestUser);
  using enum LinkOwner;
  const Case cases[] = {
      {"hand-off file to a file of the runner's", "kelvrn.dat", true, kTestUser, kAnotherUser,
       screen::kHandOffFile},
      {"the same, run as root", "kelvrn.dat", true, "", kAnotherUser, screen::kHandOffFile},
      {"hand-off file to nothing", "kelvrn.dat", false, kTestUser, kAnotherUser,
       screen::kHandOffFile},
      {"hand-off file of the runner's own to nothing", "kelvrn.dat", false, kTestUser, kRunner,
       screen::kHandOffFile},
      {"user control file to nothing, run as root", "_user.ctl", false, "", kAnotherUser,
       screen::kUserControlFile},
      {"user control file of the runner's own to nothing", "_user.ctl", false, kTestUser, kRunner,
       screen::kUserControlFile},
      {"caller file", "gtuser.bbs", true, kTestUser, kAnotherUser, screen::kCallerFile},
      {"hand-off file of the runner's own", "kelvrn.dat", true, kTestUser, kRunner, ""},
      {"hand-off file of the directory's owner, run by the other user", "kelvrn.dat", true,
       kSecondTestUser, kDirectoryOwner, ""},
      {"user control file of the directory's owner, run as root", "_user.ctl", true, "",
       kDirectoryOwner, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostDirectory host(kHost);
    testing::LetEveryoneSearch(host.root());
    const std::string& home = host.home();
    const std::string door = host.root() + "/door";  // the runner's own directory
    std::filesystem::create_directory(door);
    OwnHostFiles(home, kHomeOwner, 0666);
    // What the link names: a file of the runner's with what the host file
    // holds, or nothing.
    const std::string target = door + "/" + c.name;
    std::filesystem::rename(home + "/" + c.name, target);
    if (!c.target_exists) std::filesystem::remove(target);
    if (c.target_exists && std::string(c.name) == "kelvrn.dat") WriteBytes(target, kTheirs);
    if (c.target_exists) Own(target, c.runner, 0644);
    Own(door, c.runner, 0755);
    std::filesystem::create_symlink(target, home + "/" + c.name);
    const std::string link_owner = c.owner == kRunner           ? c.runner
                                   : c.owner == kDirectoryOwner ? kHomeOwner
                                                                : kSecondTestUser;
    ASSERT_EQ(lchown((home + "/" + c.name).c_str(), UidOf(link_owner), GidOf(link_owner)), 0);
    Own(home, kHomeOwner, 01777);
    const std::string before = c.target_exists ? ReadBytes(target) : "";

    testing::ProgramOptions options;
    options.environment = {"GTPATH=" + home};
    const testing::ProgramRun run = std::string(c.runner).empty()
                                        ? testing::RunProgram(options)
                                        : testing::RunProgramAsUser(c.runner, options);
    ASSERT_EQ(run.exit_status, 0);
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/" + c.name));
    if (std::string(c.refused).empty()) {
      EXPECT_FALSE(screen) << run.output;
      if (std::string(c.name) == "kelvrn.dat") {
        EXPECT_NE(
            run.output.find(ReportLine(screen::kPreviousCallerLabel, "A FILE OF THE RUNNER'S")),
            std::string::npos);
        EXPECT_TRUE(testing::StartsWith(ReadBytes(target), "ANNA SMITH\r\n")) << ReadBytes(target);
      }
      continue;
    }
    if (!screen) {
      ADD_FAILURE() << run.output;
      continue;
    }
    EXPECT_EQ(screen->code_line, testing::ErrorOpening(home, c.refused));
    if (std::string(c.name) == "kelvrn.dat") {
      // The previous caller could not be read through the link either.
      EXPECT_NE(run.output.find(ReportLine(screen::kPreviousCallerLabel, screen::kNobody)),
                std::string::npos)
          << run.output;
    }
    // Nothing was written or made where the link points.
    EXPECT_EQ(testing::Exists(target), c.target_exists);
    if (c.target_exists) {
      EXPECT_EQ(ReadBytes(target), before);
    }
    EXPECT_EQ(testing::DirectoryEntries(door).size(), c.target_exists ? 1u : 0u);
  }
}

TEST(PlantedLinks, ALinkOnTheHomePathItself) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  KELVRN_SKIP_UNLESS_USER(kSecondTestUser);
  // A public directory (root's, world-writable, not sticky: the kernel
  // guards no link there) in which the home path is a link to the board's
  // directory.
  for (const char* link_owner : {kSecondTestUser, ""}) {
    SCOPED_TRACE(*link_owner == '\0' ? "root's link" : "another user's link");
    HostLayout layout = kHost;
    layout.home_directory = "board";
    const HostDirectory host(layout);
    testing::LetEveryoneSearch(host.root());
    const std::string& board = host.home();
    const std::string pub = host.root() + "/pub";
    std::filesystem::create_directory(pub);
    OwnHostFiles(board, kTestUser, 0644);
    Own(board, kTestUser, 0755);
    Own(pub, "", 0777);
    const std::string home = pub + "/bbs";
    std::filesystem::create_directory_symlink(board, home);
    ASSERT_EQ(lchown(home.c_str(), UidOf(link_owner), GidOf(link_owner)), 0);
    testing::ProgramOptions options;
    options.environment = {"GTPATH=" + home};
    const testing::ProgramRun run = testing::RunProgramAsUser(kTestUser, options);
    ASSERT_EQ(run.exit_status, 0);
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    if (*link_owner == '\0') {
      EXPECT_FALSE(screen) << run.output;
      EXPECT_TRUE(testing::StartsWith(ReadBytes(board + "/kelvrn.dat"), "ANNA SMITH\r\n"));
    } else {
      ASSERT_TRUE(screen) << run.output;
      EXPECT_EQ(screen->code_line, testing::ErrorOpening(home, screen::kCallerFile));
      EXPECT_EQ(ReadBytes(board + "/kelvrn.dat"), kOldHandOff);
    }
  }
}

}  // namespace
}  // namespace kelvrn
