// Directories that the board's user may search but not list, end to end as
// that user: only names spelled exactly as the program asks for them can be
// found there, and no second file is ever made beside one spelled in
// another case.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::DirectoryEntries;
using testing::ErrorOpening;
using testing::ExampleHandOff;
using testing::ExampleReport;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::HostDirectory;
using testing::kTestUser;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportPart;
using testing::ReportThrough;
using testing::Upper;
namespace screen = testing::screen;

// Gives the path and everything below it to the user.
void GiveTo(const std::string& path, const std::string& user) {
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no user " + user);
  auto give = [&](const std::filesystem::path& at) {
    if (lchown(at.c_str(), entry->pw_uid, entry->pw_gid) != 0) {
      throw std::runtime_error("cannot give " + at.string() + " to " + user);
    }
  };
  give(path);
  for (const auto& at : std::filesystem::recursive_directory_iterator(path)) give(at.path());
}

ProgramRun RunAsTestUser(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}) {
  ProgramOptions options;
  options.arguments = arguments;
  options.environment = environment;
  return testing::RunProgramAsUser(kTestUser, options);
}

TEST(UnlistableDirectory, OnlyExactSpellingsAreFoundAndNothingIsCreated) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  struct Case {
    const char* what;
    std::vector<std::string> upper_case;
    // The whole screen, given the home path shown.
    std::function<std::string(const std::string& home)> expected;
  };
  const Case cases[] = {
      {"every name spelled as asked for: the whole run",
       {},
       [](const std::string& home) {
         return ReportThrough(ExampleReport(home), ReportPart::kLastBlankLine);
       }},
      {"the user control file in upper case: its open fails",
       {"_user.ctl", "kelvrn.dat"},
       [](const std::string& home) {
         return ReportThrough(ExampleReport(home), ReportPart::kLanPath) +
                FailureScreenBytes(ErrorOpening(home, screen::kUserControlFile));
       }},
      {"the hand-off file in upper case: not read, and not written",
       {"kelvrn.dat"},
       [](const std::string& home) {
         return ReportThrough(ExampleReport(home, screen::kNobody), ReportPart::kLastBlankLine) +
                FailureScreenBytes(ErrorOpening(home, screen::kHandOffFile));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostDirectory host({.home_directory = "host", .upper_case = c.upper_case});
    chmod(host.root().c_str(), 0755);  // listable: only the home path is not
    const std::string& home = host.home();
    GiveTo(home, kTestUser);
    const std::vector<std::string> before = DirectoryEntries(home);
    const std::string old_hand_off = ReadBytes(host.File("kelvrn.dat"));
    chmod(home.c_str(), 0311);  // the user may search and write it, not list it

    const ProgramRun run = RunAsTestUser({home});
    const std::string shown = Upper(home);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.expected(shown));
    EXPECT_EQ(DirectoryEntries(home), before);
    if (c.upper_case.empty()) {
      EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), ExampleHandOff(shown));
    } else {
      EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), old_hand_off);
    }
  }
}

TEST(UnlistableDirectory, ADirectoryOnTheWayIsFoundOnlyAsSpelled) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  const HostDirectory host({.home_directory = "locked/host"});
  chmod(host.root().c_str(), 0755);  // listable: only LOCKED is not
  const std::string locked = host.root() + "/locked";
  const std::string& home = host.home();
  GiveTo(locked, kTestUser);
  chmod(locked.c_str(), 0311);

  // The command line is upper-cased: HOST is not host, and LOCKED cannot be
  // listed to find it.
  const ProgramRun upper = RunAsTestUser({home});
  const std::string shown = Upper(home);
  EXPECT_EQ(upper.output, ReportThrough(ExampleReport(shown), ReportPart::kHomePath) +
                              FailureScreenBytes(ErrorOpening(shown, screen::kCallerFile)));

  // GTPATH keeps the spelling: the whole run.
  const ProgramRun exact = RunAsTestUser({}, {"GTPATH=" + home});
  EXPECT_EQ(exact.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), ExampleHandOff(home));
}

}  // namespace
}  // namespace kelvrn
