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

#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::CopyExample;
using testing::DirectoryEntries;
using testing::ExampleHandOff;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::kBanner;
using testing::kTestUser;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportLine;
using testing::TempDir;
using testing::Upper;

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

// The example host in `home`, the names in `upper_case` spelled in upper
// case as DOS writes them, the rest as the program asks for them.
void MakeHost(const std::string& home, const std::vector<std::string>& upper_case) {
  std::filesystem::create_directories(home);
  CopyExample(home);
  for (const std::string& name : upper_case) {
    const std::filesystem::path directory(home);
    std::filesystem::rename(directory / name, directory / Upper(name));
  }
}

ProgramRun RunAsTestUser(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}) {
  ProgramOptions options;
  options.arguments = arguments;
  options.environment = environment;
  return testing::RunProgramAsUser(kTestUser, options);
}

const std::string kReportToRecord = ReportLine(" The Caller online is ......... : ", "MARY JONES") +
                                    ReportLine(" The LANPATH is ............... : ", "") +
                                    " The Caller's RECORD NUMBER is  : 11 \r\n";

TEST(UnlistableDirectory, OnlyExactSpellingsAreFoundAndNothingIsCreated) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  struct Case {
    const char* what;
    std::vector<std::string> upper_case;
    // The screen after the home path line, given the home path shown.
    std::function<std::string(const std::string& home)> rest;
  };
  const Case cases[] = {
      {"every name spelled as asked for: the whole run",
       {},
       [](const std::string& home) {
         return FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG")
             .substr(kBanner.size() +
                     ReportLine(" The GTPATH is ................ : ", home).size());
       }},
      {"the user control file in upper case: its open fails",
       {"_user.ctl", "kelvrn.dat"},
       [](const std::string& home) {
         return ReportLine(" The Caller online is ......... : ", "MARY JONES") +
                ReportLine(" The LANPATH is ............... : ", "") +
                FailureScreenBytes("   Error opening " + home + "\\_USER.CTL\r\n");
       }},
      {"the hand-off file in upper case: not read, and not written",
       {"kelvrn.dat"},
       [](const std::string& home) {
         return kReportToRecord +
                ReportLine(" The Previous caller online was : ", "Mr. Nobody...") + "\r\n" +
                " Output is to ................. : " + home + "\\kelvrn.dat\r\n\r\n" +
                FailureScreenBytes("   Error opening " + home + "\\KELVRN.DAT\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    chmod(dir.path().c_str(), 0755);  // listable: only the home path is not
    testing::MakeReachable(dir.path());
    const std::string home = dir.File("host");
    MakeHost(home, c.upper_case);
    GiveTo(home, kTestUser);
    const std::vector<std::string> before = DirectoryEntries(home);
    const std::string old_hand_off =
        ReadBytes(home + (c.upper_case.empty() ? "/kelvrn.dat" : "/KELVRN.DAT"));
    chmod(home.c_str(), 0311);  // the user may search and write it, not list it

    const ProgramRun run = RunAsTestUser({home});
    const std::string shown = Upper(home);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output,
              kBanner + ReportLine(" The GTPATH is ................ : ", shown) + c.rest(shown));
    EXPECT_EQ(DirectoryEntries(home), before);
    if (c.upper_case.empty()) {
      EXPECT_EQ(ReadBytes(home + "/kelvrn.dat"), ExampleHandOff(shown));
    } else {
      EXPECT_EQ(ReadBytes(home + "/KELVRN.DAT"), old_hand_off);
    }
  }
}

TEST(UnlistableDirectory, ADirectoryOnTheWayIsFoundOnlyAsSpelled) {
  KELVRN_SKIP_UNLESS_USER(kTestUser);
  TempDir dir;
  chmod(dir.path().c_str(), 0755);  // listable: only LOCKED is not
  testing::MakeReachable(dir.path());
  const std::string locked = dir.File("locked");
  const std::string home = locked + "/host";
  MakeHost(home, {});
  GiveTo(locked, kTestUser);
  chmod(locked.c_str(), 0311);

  // The command line is upper-cased: HOST is not host, and LOCKED cannot be
  // listed to find it.
  const ProgramRun upper = RunAsTestUser({home});
  const std::string shown = Upper(home);
  EXPECT_EQ(upper.output, kBanner + ReportLine(" The GTPATH is ................ : ", shown) +
                              FailureScreenBytes("   Error opening " + shown + "\\GTUSER.BBS\r\n"));

  // GTPATH keeps the spelling: the whole run.
  const ProgramRun exact = RunAsTestUser({}, {"GTPATH=" + home});
  EXPECT_EQ(exact.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(home + "/kelvrn.dat"), ExampleHandOff(home));
}

}  // namespace
}  // namespace kelvrn
