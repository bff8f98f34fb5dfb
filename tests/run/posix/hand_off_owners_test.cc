// The hand-off file keeps its owner, group, links and place: the built
// program run as the board's unprivileged node users (and once as root) on
// host directories laid out as boards share them. Owners, groups, modes and
// link counts are checked with stat after each run.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::HostDirectory;
using testing::HostLayout;
using testing::kNodeGroup;
using testing::kSecondTestUser;
using testing::kTestUser;
using testing::Lines;
using testing::ReadBytes;
using testing::UserRecords;
using testing::WriteBytes;

constexpr char kOldHandOff[] = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";

uid_t UidOf(const char* user) { return getpwnam(user)->pw_uid; }
gid_t GidOf(const char* user) { return getpwnam(user)->pw_gid; }
gid_t NodeGroup() { return getgrnam(kNodeGroup)->gr_gid; }

struct Owner {
  uid_t uid;
  gid_t gid;
  unsigned mode;
};

void SetOwner(const std::string& path, const Owner& owner) {
  ASSERT_EQ(lchown(path.c_str(), owner.uid, owner.gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), owner.mode), 0) << path;
}

// A symbolic link's own owner (its mode means nothing).
void SetLinkOwner(const std::string& path, const Owner& owner) {
  ASSERT_EQ(lchown(path.c_str(), owner.uid, owner.gid), 0) << path;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The host: ANNA SMITH online, found in record 2, and an old hand-off file.
const HostLayout kHost = {
    .home_directory = "bbs",
    .caller_file = "1 ANNA SMITH A B C D 1 2 E\r\n",
    .configuration = Lines({"WF 1", "FG 2"}),
    .user_control_file = UserRecords({"SOMEONE", "ANNA SMITH"}),
    .hand_off_file = kOldHandOff,
};

// The host's files in `home` owned as `files` (readable by the node users)
// and the old hand-off file with `hand_off` as its owner.
void SetOwners(const std::string& home, const Owner& files, const Owner& hand_off) {
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl"}) SetOwner(home + "/" + name, files);
  SetOwner(home + "/kelvrn.dat", hand_off);
}

// The hand-off file a run on `home` writes for ANNA SMITH.
std::string NewHandOff(const std::string& home) {
  return "ANNA SMITH\r\n 2 \r\n" + home + "\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n";
}

// How a run as a user ended.
enum RunEnd { kReport = 0, kFailureScreen = 1, kOtherEnd = 2, kCannotSwitch = 125 };

// Runs the built program on `home` as `user` ("" for root, this process).
// The home path comes from GTPATH as it is spelled: the scratch directories
// above it may be searched by the users but not listed, so an upper-cased
// command line would not find them.
int RunAs(const std::string& user, const std::string& home) {
  const auto run = [&home] {
    testing::ProgramOptions options;
    options.environment = {"GTPATH=" + home};
    const testing::ProgramRun result = testing::RunProgram(options);
    if (result.exit_status != 0) return static_cast<int>(kOtherEnd);
    return static_cast<int>(
        result.output.find(testing::screen::kFailureHeading) == std::string::npos ? kReport
                                                                                  : kFailureScreen);
  };
  return user.empty() ? run() : testing::RunAsUser(user, run);
}

class HandOffOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    KELVRN_SKIP_UNLESS_USER(kTestUser);
    KELVRN_SKIP_UNLESS_USER(kSecondTestUser);
    if (getgrnam(kNodeGroup) == nullptr)
      GTEST_SKIP() << "no group " << kNodeGroup
                   << " here: run tests/make-test-users as root to make it";
    testing::LetEveryoneSearch(host_.root());
  }

  // No temporary, nothing but the host's own files.
  void ExpectOnlyTheHostsFiles(const std::string& dir) const {
    EXPECT_EQ(testing::DirectoryEntries(dir),
              (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
  }

  const HostDirectory host_{kHost};
  const std::string home_ = host_.home();
};

TEST_F(HandOffOwners, ADirectoryThatTakesNoNewEntry) {
  // 0555, owned by root: the node user may write the file but may not
  // create a file beside it. The file is rewritten in place.
  const Owner user_file{UidOf(kTestUser), GidOf(kTestUser), 0666};
  SetOwners(home_, {0, 0, 0644}, user_file);
  const ino_t inode = StatOf(home_ + "/kelvrn.dat").st_ino;
  SetOwner(home_, {0, 0, 0555});
  ASSERT_EQ(RunAs(kTestUser, home_), kReport);
  EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), NewHandOff(home_));
  const struct stat after = StatOf(home_ + "/kelvrn.dat");
  EXPECT_EQ(after.st_ino, inode);
  EXPECT_EQ(after.st_uid, user_file.uid);
  EXPECT_EQ(after.st_gid, user_file.gid);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  ExpectOnlyTheHostsFiles(home_);
}

TEST_F(HandOffOwners, AStickyDirectoryWithTheFileOfAnotherUser) {
  // 1777: anyone creates files, but only a file's owner may rename over it.
  const Owner other{UidOf(kSecondTestUser), GidOf(kSecondTestUser), 0666};
  SetOwners(home_, {0, 0, 0644}, other);
  SetOwner(home_, {0, 0, 01777});
  ASSERT_EQ(RunAs(kTestUser, home_), kReport);
  EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), NewHandOff(home_));
  const struct stat after = StatOf(home_ + "/kelvrn.dat");
  EXPECT_EQ(after.st_uid, other.uid);
  EXPECT_EQ(after.st_gid, other.gid);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  ExpectOnlyTheHostsFiles(home_);
}

TEST_F(HandOffOwners, TwoNodeUsersOfOneGroupInTurn) {
  // One group for the board, no set-group-ID bit on the directory, files
  // 0664: each node user's run leaves a file the other can still write.
  const Owner shared{UidOf(kTestUser), NodeGroup(), 0664};
  SetOwners(home_, shared, shared);
  SetOwner(home_, {UidOf(kTestUser), NodeGroup(), 0775});
  for (const char* user : {kTestUser, kSecondTestUser, kTestUser, kSecondTestUser}) {
    SCOPED_TRACE(user);
    ASSERT_EQ(RunAs(user, home_), kReport);
    EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), NewHandOff(home_));
    const struct stat after = StatOf(home_ + "/kelvrn.dat");
    EXPECT_EQ(after.st_gid, NodeGroup());
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    ExpectOnlyTheHostsFiles(home_);
  }
}

TEST_F(HandOffOwners, ARunAsRootThenOneAsTheOwner) {
  const Owner owner{UidOf(kTestUser), GidOf(kTestUser), 0640};
  SetOwners(home_, {0, 0, 0644}, owner);
  SetOwner(home_, {UidOf(kTestUser), GidOf(kTestUser), 0755});
  // The sysop tries the door as root: the file keeps its owner.
  ASSERT_EQ(RunAs("", home_), kReport);
  struct stat after = StatOf(home_ + "/kelvrn.dat");
  EXPECT_EQ(after.st_uid, owner.uid);
  EXPECT_EQ(after.st_gid, owner.gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  // And the board's own user goes on writing it.
  WriteBytes(home_ + "/kelvrn.dat", kOldHandOff);
  ASSERT_EQ(RunAs(kTestUser, home_), kReport);
  EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), NewHandOff(home_));
  after = StatOf(home_ + "/kelvrn.dat");
  EXPECT_EQ(after.st_uid, owner.uid);
  ExpectOnlyTheHostsFiles(home_);
}

TEST_F(HandOffOwners, ASecondHardLinkSeesTheNewLines) {
  const Owner owner{UidOf(kTestUser), GidOf(kTestUser), 0644};
  SetOwners(home_, {0, 0, 0644}, owner);
  SetOwner(home_, {UidOf(kTestUser), GidOf(kTestUser), 0755});
  const std::string door = host_.root() + "/door";
  std::filesystem::create_directory(door);
  SetOwner(door, {UidOf(kTestUser), GidOf(kTestUser), 0755});
  ASSERT_EQ(link((home_ + "/kelvrn.dat").c_str(), (door + "/kelvrn.dat").c_str()), 0);
  ASSERT_EQ(RunAs(kTestUser, home_), kReport);
  EXPECT_EQ(ReadBytes(home_ + "/kelvrn.dat"), NewHandOff(home_));
  EXPECT_EQ(ReadBytes(door + "/kelvrn.dat"), NewHandOff(home_));
  EXPECT_EQ(StatOf(home_ + "/kelvrn.dat").st_nlink, 2u);
  ExpectOnlyTheHostsFiles(home_);
}

TEST_F(HandOffOwners, ASymbolicLinkStaysALink) {
  // The hand-off file lives in the door's directory; the home path holds a
  // link to it.
  const Owner owner{UidOf(kTestUser), GidOf(kTestUser), 0640};
  SetOwners(home_, {0, 0, 0644}, owner);
  SetOwner(home_, {UidOf(kTestUser), GidOf(kTestUser), 0755});
  const std::string door = host_.root() + "/door";
  std::filesystem::create_directory(door);
  SetOwner(door, {UidOf(kTestUser), GidOf(kTestUser), 0755});
  std::filesystem::rename(home_ + "/kelvrn.dat", door + "/kelvrn.dat");
  std::filesystem::create_symlink(door + "/kelvrn.dat", home_ + "/kelvrn.dat");
  SetLinkOwner(home_ + "/kelvrn.dat", owner);
  ASSERT_EQ(RunAs(kTestUser, home_), kReport);
  EXPECT_TRUE(std::filesystem::is_symlink(home_ + "/kelvrn.dat"));
  EXPECT_EQ(ReadBytes(door + "/kelvrn.dat"), NewHandOff(home_));
  const struct stat after = StatOf(door + "/kelvrn.dat");
  EXPECT_EQ(after.st_uid, owner.uid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::DirectoryEntries(door), std::vector<std::string>{"kelvrn.dat"});
  ExpectOnlyTheHostsFiles(home_);
}

}  // namespace
}  // namespace kelvrn
