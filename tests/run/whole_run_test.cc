// The whole run, end to end, on every platform: the built program on host
// directories made in scratch directories, standard output redirected,
// every byte of the screen and of the hand-off file compared. Each row of
// the table is one host layout, one command line and environment, and what
// the run must show and leave (support/whole_runs.h); a case that needs
// more than one run is a test of its own below the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/whole_runs.h"

namespace kelvrn {
namespace {

using testing::ErrorOpening;
using testing::ExampleFailsOpeningTheCallerFile;
using testing::ExampleFailsOpeningTheConfigurationFile;
using testing::ExampleFullReport;
using testing::ExampleHandOff;
using testing::ExampleHandOffInTheHome;
using testing::ExampleReport;
using testing::ExampleThenFailure;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::HostDirectory;
using testing::kADirectory;
using testing::kAllHostFiles;
using testing::kBanner;
using testing::KeptHandOff;
using testing::kNoFile;
using testing::NoHomePathLines;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReportLine;
using testing::ReportPart;
using testing::ReportThrough;
using testing::RunProgram;
using testing::Shown;
using testing::UserRecords;
using testing::WholeRunCase;
namespace screen = testing::screen;

const WholeRunCase kWholeRuns[] = {
    // The home path: the command line, or GTPATH when it is empty.
    {.name = "TheExampleThroughTheCommandLine",
     .environment = {"GTPATH=elsewhere"},
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // GTPATH is found by its exact name, upper case, and taken as it stands;
    // Windows' own look-up would take the first entry, whatever its case.
    {.name = "GtpathWhenTheCommandLineIsEmpty",
     .host = {.home_directory = "bbs"},
     .arguments = {},
     .environment = {"gtpath={root}", "GTPATH={home}"},
     .shown_home = "{home}",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    {.name = "GtpathWhenTheCommandLineIsBlanksOnly",
     .host = {.home_directory = "bbs"},
     .arguments = {"   "},
     .environment = {"gtpath={root}", "GTPATH={home}"},
     .shown_home = "{home}",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // Leading blanks are dropped and the arguments joined with one blank.
    {.name = "ArgumentsJoinedWithOneBlank",
     .host = {.home_directory = "my board"},
     .arguments = {"  {root}/my", "board"},
     .shown_home = "{ROOT}/MY BOARD",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // One argument that holds a blank (quoted where a command line is one
    // text), with a backslash, which separates parts everywhere.
    {.name = "AnArgumentHoldingABlank",
     .host = {.home_directory = "my board"},
     .arguments = {"{root}\\my board"},
     .shown_home = "{ROOT}\\MY BOARD",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // A node's start script saved with CR LF line ends passes the carriage
    // return on at the end of its last argument.
    {.name = "ACarriageReturnEndsTheCommandLine",
     .host = {.home_directory = "my board"},
     .arguments = {"{home}\r"},
     .environment = {"GTPATH=elsewhere"},
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    {.name = "ACarriageReturnEndsTheLastOfTheArguments",
     .host = {.home_directory = "my board"},
     .arguments = {"{root}/my", "board\r"},
     .shown_home = "{ROOT}/MY BOARD",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // A carriage return alone is an empty command line.
    {.name = "ACarriageReturnAloneIsAnEmptyCommandLine",
     .host = {.home_directory = "my board"},
     .arguments = {"\r"},
     .environment = {"GTPATH={home}"},
     .shown_home = "{home}",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // No home path (code 1): the banner, then the failure screen that names
    // GTPATH.
    {.name = "NoGtpath",
     .arguments = {},
     .screen = [](const Shown&) { return kBanner + FailureScreenBytes(NoHomePathLines()); },
     .hand_off = KeptHandOff},
    {.name = "AnEmptyGtpath",
     .arguments = {},
     .environment = {"GTPATH="},
     .screen = [](const Shown&) { return kBanner + FailureScreenBytes(NoHomePathLines()); },
     .hand_off = KeptHandOff},
    {.name = "GtpathInAnotherCaseOrInALongerName",
     .arguments = {},
     .environment = {"gtpath={home}", "GTPATHX={home}", "XGTPATH={home}"},
     .screen = [](const Shown&) { return kBanner + FailureScreenBytes(NoHomePathLines()); },
     .hand_off = KeptHandOff},

    // The failure screens: the report lines printed before the failure, then
    // the bell and the screen for the step's code (the colour and clearing
    // steps act on a terminal only); the hand-off file stays as it was.
    {.name = "NoCallerFileIsCode2",
     .host = {.caller_file = kNoFile,
              .configuration = kNoFile,
              .user_control_file = kNoFile,
              .hand_off_file = kNoFile},
     .screen = ExampleFailsOpeningTheCallerFile,
     .hand_off = KeptHandOff},
    {.name = "ADirectoryInPlaceOfTheCallerFileIsCode2",
     .host = {.caller_file = kADirectory},
     .screen = ExampleFailsOpeningTheCallerFile,
     .hand_off = KeptHandOff},
    {.name = "APartOfTheHomePathThatIsAFileIsCode2",
     .arguments = {"{home}/gt.cnf/board"},
     .shown_home = "{HOME}/GT.CNF/BOARD",
     .screen = ExampleFailsOpeningTheCallerFile,
     .hand_off = KeptHandOff},
    {.name = "NoConfigurationFileIsCode3",
     .host = {.configuration = kNoFile},
     .screen = ExampleFailsOpeningTheConfigurationFile,
     .hand_off = KeptHandOff},
    {.name = "ADirectoryInPlaceOfTheConfigurationFileIsCode3",
     .host = {.configuration = kADirectory},
     .screen = ExampleFailsOpeningTheConfigurationFile,
     .hand_off = KeptHandOff},
    {.name = "ADirectoryInPlaceOfTheUserControlFileIsCode4",
     .host = {.user_control_file = kADirectory},
     .screen =
         [](const Shown& s) {
           return ExampleThenFailure(s, ReportPart::kLanPath,
                                     ErrorOpening(s.home, screen::kUserControlFile));
         },
     .hand_off = KeptHandOff},
    {.name = "ADirectoryInPlaceOfTheHandOffFileIsCode5",
     .host = {.hand_off_file = kADirectory},
     .screen =
         [](const Shown& s) {
           return ReportThrough(ExampleReport(s.home, screen::kNobody),
                                ReportPart::kLastBlankLine) +
                  FailureScreenBytes(ErrorOpening(s.home, screen::kHandOffFile));
         },
     .hand_off = KeptHandOff},
    // With the LAN path as the data path, code 5 still names the hand-off
    // file in the home path.
    {.name = "ADirectoryInPlaceOfTheHandOffFileWithALanPathIsCode5",
     .host = {.configuration = "LR {lan}\r\n",
              .user_control_file = UserRecords({"X", "MARY JONES"}),
              .hand_off_file = kADirectory,
              .lan_directory = "lan"},
     .screen =
         [](const Shown& s) {
           return ReportThrough({s.home, "MARY JONES", s.lan, " 1 ", screen::kNobody},
                                ReportPart::kLastBlankLine) +
                  FailureScreenBytes(ErrorOpening(s.home, screen::kHandOffFile));
         },
     .hand_off = KeptHandOff},
    // Failures after an open has succeeded: code 0, no line for the code.
    {.name = "AnEmptyCallerFileIsCode0",
     .host = {.caller_file = ""},
     .screen = [](const Shown& s) { return ExampleThenFailure(s, ReportPart::kHomePath, ""); },
     .hand_off = KeptHandOff},
    {.name = "ACallerLineWithEightSpacesIsCode0",
     .host = {.caller_file = "1 JOHN SMITH A B C D 12 34\r\n"},
     .screen = [](const Shown& s) { return ExampleThenFailure(s, ReportPart::kHomePath, ""); },
     .hand_off = KeptHandOff},
    {.name = "ASettingOutOfRangeIsCode0",
     .host = {.configuration = "WF 40000\r\n"},
     .screen = [](const Shown& s) { return ExampleThenFailure(s, ReportPart::kCaller, ""); },
     .hand_off = KeptHandOff},
    {.name = "AnEmptyHandOffFileIsCode0",
     .host = {.hand_off_file = ""},
     .screen = [](const Shown& s) { return ExampleThenFailure(s, ReportPart::kRecordNumber, ""); },
     .hand_off = KeptHandOff},

    // No hand-off file yet: no failure screen, and the file is made.
    {.name = "NoHandOffFileYet",
     .host = {.hand_off_file = kNoFile},
     .screen =
         [](const Shown& s) {
           return ReportThrough(ExampleReport(s.home, screen::kNobody), ReportPart::kLastBlankLine);
         },
     .hand_off = ExampleHandOffInTheHome,
     .made = {"kelvrn.dat"}},

    // The LAN path rule. Applied, the user control file is read from the
    // LAN path and the hand-off file's third line holds it; the hand-off
    // file stays in the home path.
    {.name = "TheLanPathIsTheDataPath",
     .host = {.configuration = "LR {lan}\r\nWF 3\r\n",
              .user_control_file = UserRecords({"X", "MARY JONES"}),
              .lan_directory = "lan"},
     .screen =
         [](const Shown& s) { return FullReport(s.home, "MARY JONES", s.lan, " 1 ", "ANNA BERG"); },
     .hand_off =
         [](const Shown& s) {
           return "MARY JONES\r\n 2 \r\n" + s.lan + "\r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
         }},
    // Two characters are enough (a relative directory here).
    {.name = "ALanPathOfTwoCharactersIsTheDataPath",
     .host = {.configuration = "LR LN\r\n",
              .user_control_file = UserRecords({"MARY JONES"}),
              .lan_directory = "LN"},
     .working_directory = "{root}",
     .screen =
         [](const Shown& s) { return FullReport(s.home, "MARY JONES", "LN", " 0 ", "ANNA BERG"); },
     .hand_off =
         [](const Shown&) {
           return std::string("MARY JONES\r\n 1 \r\nLN\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
         }},
    // One character is shown but not applied.
    {.name = "ALanPathOfOneCharacterIsShownOnly",
     .host = {.configuration = "LR X\r\n"},
     .screen =
         [](const Shown& s) { return FullReport(s.home, "MARY JONES", "X", " 11 ", "ANNA BERG"); },
     .hand_off =
         [](const Shown& s) {
           return "MARY JONES\r\n 12 \r\n" + s.home + "\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
         }},
    // A LAN path that names no directory: code 4 names the LAN path.
    {.name = "ALanPathThatNamesNoDirectoryIsCode4",
     .host = {.configuration = "LR {lan}/gone\r\n", .lan_directory = "lan"},
     .screen =
         [](const Shown& s) {
           const std::string gone = s.lan + "/gone";
           return ReportThrough({s.home, "MARY JONES", gone, "", ""}, ReportPart::kLanPath) +
                  FailureScreenBytes(ErrorOpening(gone, screen::kUserControlFile));
         },
     .hand_off = KeptHandOff},

    // Files named in upper case, as DOS names them: found, and the hand-off
    // file rewritten under its own name, with no second file beside it.
    {.name = "HostFilesNamedInUpperCase",
     .host = {.upper_case = kAllHostFiles},
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
};

class WholeRun : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(WholeRun, ScreenAndFiles) { testing::ExpectWholeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, WholeRun, ::testing::ValuesIn(kWholeRuns), testing::RowName);

ProgramRun RunOn(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
  ProgramOptions options;
  options.arguments = arguments;
  options.environment = environment;
  return RunProgram(options);
}

TEST(WholeRuns, TheNextRunShowsTheCallerOfThisOne) {
  const HostDirectory host;
  const std::string home = testing::Upper(host.home());
  EXPECT_EQ(RunOn({host.home()}, {}).output,
            FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  const ProgramRun again = RunOn({host.home()}, {});
  EXPECT_EQ(again.output, FullReport(home, "MARY JONES", "", " 11 ", "MARY JONES"));
  EXPECT_EQ(testing::ReadBytes(host.File("kelvrn.dat")), ExampleHandOff(home));
}

TEST(WholeRuns, AHomePathTooLongForTheOutputLineEndsTheRun) {
  // A home path that resolves to a short directory but is too long to join
  // with the output label: after the resume with "Mr. Nobody..." the output
  // line fails, which must end the run rather than resume again. (GTPATH
  // holds it: a command line of Windows is shorter.)
  const HostDirectory host({.hand_off_file = kNoFile});
  std::string home = host.home();
  while (home.size() < 32740) home += "/.";
  const ProgramRun run = RunOn({}, {"GTPATH=" + home});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            ReportThrough(ExampleReport(home, screen::kNobody), ReportPart::kBlankLine) +
                FailureScreenBytes(""));
  EXPECT_FALSE(testing::Exists(host.File("kelvrn.dat")));
}

}  // namespace
}  // namespace kelvrn
