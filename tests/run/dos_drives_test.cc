// DOS drive letters mapped to directories, end to end on every platform: a
// board laid out the way a DOS emulator mounts its drives (C: on one
// directory, the LAN drive F: on another), its files named in the host's
// own DOS spelling. Each row is a whole run (support/whole_runs.h).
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
using testing::ExampleHandOff;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::HostLayout;
using testing::kAllHostFiles;
using testing::KeptHandOff;
using testing::kNoFile;
using testing::ReportPart;
using testing::ReportThrough;
using testing::Shown;
using testing::WholeRunCase;
namespace screen = testing::screen;

// The drive C: directory holds the host in GT, its files in upper case as
// DOS names them, with the LAN path F:\DATA; the LAN drive holds DATA with
// the user control file. GT beside the drive directory is a decoy that only
// a name escaping its drive would find.
const HostLayout kBoard = {
    .home_directory = "drive_c/GT",
    .configuration = "WF 1\r\nDU 0\r\nHF 25\r\nOF -2\r\nFG 7\r\nLR F:\\DATA\r\n",
    .lan_directory = "lan/data",
    .upper_case = kAllHostFiles,
    .other_files = {{"gt/gtuser.bbs", "1 DECOY PERSON A B C D 1 2 E\r\n"}},
};

// The board with another LAN path in its configuration.
HostLayout BoardWithLanPath(const std::string& lan_path) {
  HostLayout layout = kBoard;
  layout.configuration = "WF 1\r\nDU 0\r\nHF 25\r\nOF -2\r\nFG 7\r\nLR " + lan_path + "\r\n";
  return layout;
}

// The board with its hand-off file yet to be made.
HostLayout BoardWithoutAHandOffFile() {
  HostLayout layout = kBoard;
  layout.hand_off_file = kNoFile;
  return layout;
}

const std::vector<std::string> kDrives = {"KELVRN_DRIVE_C={root}/drive_c",
                                          "KELVRN_DRIVE_F={root}/lan"};

// The drives and more entries of the environment.
std::vector<std::string> DrivesAnd(const std::vector<std::string>& more) {
  std::vector<std::string> environment = kDrives;
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

// Every line keeps the DOS spelling: the home path, the LAN path and the
// output line; so does line 3 of the hand-off file, for the DOS doors.
std::string BoardReport(const Shown& s) {
  return FullReport(s.home, "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG");
}
std::string BoardHandOff(const Shown&) { return ExampleHandOff("F:\\DATA"); }

// No directory for C: to be found in.
std::string NoCallerFileOnC(const Shown&) {
  return ReportThrough({"C:\\GT", "", "", "", ""}, ReportPart::kHomePath) +
         FailureScreenBytes(ErrorOpening("C:\\GT", screen::kCallerFile));
}

const WholeRunCase kDosDriveRuns[] = {
    // Names on a mapped drive are found under its directory.
    {.name = "Backslashes",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = kDrives,
     .shown_home = "C:\\GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "SlashesInLowerCase",
     .host = kBoard,
     .arguments = {"c:/gt"},
     .environment = kDrives,
     .shown_home = "C:/GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "DriveRelativeFromTheMappedDirectory",
     .host = kBoard,
     .arguments = {"C:GT"},
     .environment = kDrives,
     .shown_home = "C:GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "GtpathTakenUnchanged",
     .host = kBoard,
     .arguments = {},
     .environment = DrivesAnd({"GTPATH=c:\\gt"}),
     .shown_home = "c:\\gt",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "TheParentOfTheDrivesRootIsTheRoot",
     .host = kBoard,
     .arguments = {"C:\\..\\GT\\."},
     .environment = kDrives,
     .shown_home = "C:\\..\\GT\\.",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "ACarriageReturnClosesTheCommandLine",
     .host = kBoard,
     .arguments = {"C:\\GT\r"},
     .environment = kDrives,
     .shown_home = "C:\\GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    // How the mapped directory is given: relative to the current directory,
    // or with a closing slash.
    {.name = "AMappedDirectoryFromTheCurrentDirectory",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_C=drive_c", "KELVRN_DRIVE_F={root}/lan"},
     .working_directory = "{root}",
     .shown_home = "C:\\GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    {.name = "AMappedDirectoryWithAClosingSlash",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_C={root}/drive_c/", "KELVRN_DRIVE_F={root}/lan"},
     .shown_home = "C:\\GT",
     .screen = BoardReport,
     .hand_off = BoardHandOff},
    // A new hand-off file is made on the mapped drive, spelled as the
    // program spells it.
    {.name = "ANewHandOffFileOnTheMappedDrive",
     .host = BoardWithoutAHandOffFile(),
     .arguments = {"C:\\GT"},
     .environment = kDrives,
     .shown_home = "C:\\GT",
     .screen =
         [](const Shown& s) {
           return FullReport(s.home, "MARY JONES", "F:\\DATA", " 11 ", screen::kNobody);
         },
     .hand_off = BoardHandOff,
     .made = {"kelvrn.dat"}},
    // A mapped directory that does not exist fails as a missing path does,
    // and nothing is made for it.
    {.name = "DriveCOnADirectoryThatDoesNotExist",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_C={root}/nowhere", "KELVRN_DRIVE_F={root}/lan"},
     .shown_home = "C:\\GT",
     .screen = NoCallerFileOnC,
     .hand_off = KeptHandOff},
    {.name = "TheLanDriveOnADirectoryThatDoesNotExist",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_C={root}/drive_c", "KELVRN_DRIVE_F={root}/nowhere"},
     .shown_home = "C:\\GT",
     .screen =
         [](const Shown& s) {
           return ReportThrough({s.home, "MARY JONES", "F:\\DATA", "", ""}, ReportPart::kLanPath) +
                  FailureScreenBytes(ErrorOpening("F:\\DATA", screen::kUserControlFile));
         },
     .hand_off = KeptHandOff},
    // The letter is upper case in the variable's name, and an empty value
    // maps nothing: C: is then the drive as it is, which holds no GT.
    {.name = "ALowerCaseLetterInTheVariablesName",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_c={root}/drive_c", "KELVRN_DRIVE_F={root}/lan"},
     .shown_home = "C:\\GT",
     .screen = NoCallerFileOnC,
     .hand_off = KeptHandOff},
    {.name = "AnEmptyValue",
     .host = kBoard,
     .arguments = {"C:\\GT"},
     .environment = {"KELVRN_DRIVE_C=", "KELVRN_DRIVE_F={root}/lan"},
     .shown_home = "C:\\GT",
     .screen = NoCallerFileOnC,
     .hand_off = KeptHandOff},
    // A: and Z: are drives like the others: mapped by KELVRN_DRIVE_A and
    // KELVRN_DRIVE_Z, their names are found under their directories.
    {.name = "TheFirstAndTheLastLetter",
     .host = BoardWithLanPath("Z:\\DATA"),
     .arguments = {"A:\\GT"},
     .environment = {"KELVRN_DRIVE_A={root}/drive_c", "KELVRN_DRIVE_Z={root}/lan"},
     .shown_home = "A:\\GT",
     .screen =
         [](const Shown& s) {
           return FullReport(s.home, "MARY JONES", "Z:\\DATA", " 11 ", "ANNA BERG");
         },
     .hand_off = [](const Shown&) { return ExampleHandOff("Z:\\DATA"); }},
    {.name = "TheFirstAndTheLastLetterInLowerCase",
     .host = BoardWithLanPath("z:\\data"),
     .arguments = {},
     .environment = {"KELVRN_DRIVE_A={root}/drive_c", "KELVRN_DRIVE_Z={root}/lan", "GTPATH=a:\\gt"},
     .shown_home = "a:\\gt",
     .screen =
         [](const Shown& s) {
           return FullReport(s.home, "MARY JONES", "z:\\data", " 11 ", "ANNA BERG");
         },
     .hand_off = [](const Shown&) { return ExampleHandOff("z:\\data"); }},
};

class DosDrives : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(DosDrives, ScreenAndFiles) { testing::ExpectWholeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Board, DosDrives, ::testing::ValuesIn(kDosDriveRuns), testing::RowName);

}  // namespace
}  // namespace kelvrn
