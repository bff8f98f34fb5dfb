// The helpers that run as the test users leave every directory they did not
// make as they found it: the modes of the directories from the root down to
// the scratch directories are the same after a run as a user as before it,
// and below a directory that not every user may search, such a run is
// refused rather than the directory opened up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::kTestUser;

// Each directory from the root down to `path`, with its mode.
std::vector<std::pair<std::string, mode_t>> ModesDownTo(const std::string& path) {
  std::vector<std::pair<std::string, mode_t>> modes;
  std::filesystem::path at;
  for (const std::filesystem::path& part : std::filesystem::path(path)) {
    at /= part;
    struct stat info {};
    if (stat(at.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << at;
    modes.emplace_back(at.string(), info.st_mode & 07777);
  }
  return modes;
}

// TMPDIR set to `value` while the object lives, then as it was.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~TmpdirSetTo() {
    if (saved_) {
      setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TmpdirSetTo(const TmpdirSetTo&) = delete;
  TmpdirSetTo& operator=(const TmpdirSetTo&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(TestUsers, ARunAsAUserLeavesTheModesAboveTheScratchDirectories) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  const std::string parent = testing::ScratchParent();
  const auto before = ModesDownTo(parent);
  // A whole run as the user on a host the test made, and a body of the
  // user's own that makes a scratch directory of its own.
  const testing::HostDirectory host;
  testing::LetEveryoneSearch(host.root());
  std::filesystem::permissions(host.home(), std::filesystem::perms::all);
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    std::filesystem::permissions(host.File(name), std::filesystem::perms::all);
  }
  testing::ProgramOptions options;
  options.environment = {"GTPATH=" + host.home()};
  const testing::ProgramRun run = testing::RunProgramAsUser(kTestUser, options);
  EXPECT_EQ(run.output, testing::FullReport(host.home(), "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(testing::RunAsUser(kTestUser,
                               [] {
                                 const testing::TempDir own;
                                 testing::WriteBytes(own.File("x"), "x");
                                 return testing::ReadBytes(own.File("x")) == "x" ? 0 : 1;
                               }),
            0);
  EXPECT_EQ(ModesDownTo(parent), before);
}

TEST(TestUsers, ADirectoryAboveThatNotEveryoneMaySearchIsLeftAsItIs) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  // TMPDIR below a directory of root's own (0700, as TempDir makes it).
  const testing::TempDir closed;
  const std::string tmpdir = closed.File("tmp");
  std::filesystem::create_directory(tmpdir);
  std::filesystem::permissions(tmpdir, std::filesystem::perms::all);
  const auto before = ModesDownTo(tmpdir);
  const TmpdirSetTo set(tmpdir);
  if (testing::ScratchParent() != tmpdir) {
    GTEST_SKIP() << "TMPDIR below " << closed.path() << " is not used for scratch directories";
  }
  const std::string why = testing::CannotRunAs(kTestUser);
  EXPECT_NE(why.find(closed.path() + " is not searchable by every user"), std::string::npos) << why;
  EXPECT_NE(why.find("TMPDIR"), std::string::npos) << why;
  EXPECT_THROW(testing::RunAsUser(kTestUser, [] { return 0; }), std::runtime_error);
  EXPECT_THROW(testing::RunProgramAsUser(kTestUser, {}), std::runtime_error);
  EXPECT_EQ(ModesDownTo(tmpdir), before);
}

TEST(TestUsers, OnlyTheTestsOwnScratchDirectoriesAreOpenedToEveryone) {
  const testing::TempDir own;
  testing::LetEveryoneSearch(own.path());
  struct stat info {};
  ASSERT_EQ(stat(own.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0711u);
  const std::string parent = testing::ScratchParent();
  for (const std::string& other : {parent, std::filesystem::path(parent).parent_path().string(),
                                   own.path() + "/../..", std::string("/")}) {
    EXPECT_THROW(testing::LetEveryoneSearch(other), std::invalid_argument) << other;
  }
}

}  // namespace
}  // namespace kelvrn
