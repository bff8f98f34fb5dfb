// DOS drive letters mapped to directories, end to end: a board laid out the
// way a DOS emulator mounts its drives (C: on one directory, the LAN drive
// F: on another), its files named in the host's own DOS spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::CopyExample;
using testing::DirectoryEntries;
using testing::ExampleHandOff;
using testing::Exists;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::kBanner;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportLine;
using testing::RunProgram;
using testing::TempDir;
using testing::Upper;
using testing::WriteBytes;

// The drive C: directory holds the host in GT, its files in upper case as
// DOS names them, with the LAN path F:\DATA; the LAN drive holds DATA with
// the user control file. GT beside the drive directory is a decoy that only
// a name escaping its drive would find.
struct Board {
  TempDir root;
  std::string drive_c = root.File("drive_c");
  std::string lan = root.File("lan");
  std::string home = drive_c + "/GT";

  Board() {
    namespace fs = std::filesystem;
    fs::create_directories(home);
    fs::create_directories(lan + "/data");
    CopyExample(home);
    for (const char* name : {"gtuser.bbs", "gt.cnf", "kelvrn.dat"}) {
      fs::rename(home + "/" + name, home + "/" + Upper(name));
    }
    WriteBytes(home + "/GT.CNF", "WF 1\r\nDU 0\r\nHF 25\r\nOF -2\r\nFG 7\r\nLR F:\\DATA\r\n");
    fs::rename(home + "/_user.ctl", lan + "/data/_USER.CTL");
    fs::create_directories(root.File("gt"));
    WriteBytes(root.File("gt/gtuser.bbs"), "1 DECOY PERSON A B C D 1 2 E\r\n");
  }
  std::vector<std::string> Mapped() const {
    return {"KELVRN_DRIVE_C=" + drive_c, "KELVRN_DRIVE_F=" + lan};
  }
};

ProgramRun RunKelvrn(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment,
                     const std::string& working_directory = "") {
  ProgramOptions options;
  options.arguments = arguments;
  options.environment = environment;
  options.working_directory = working_directory;
  return RunProgram(options);
}

TEST(DosDrives, NamesOnAMappedDriveAreFoundUnderItsDirectory) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // besides the two drives
    std::string shown_home;                // the home path as the screen shows it
  };
  const Case cases[] = {
      {"backslashes", {"C:\\GT"}, {}, "C:\\GT"},
      {"slashes, lower case", {"c:/gt"}, {}, "C:/GT"},
      {"drive-relative: from the mapped directory", {"C:GT"}, {}, "C:GT"},
      {"GTPATH, taken unchanged", {}, {"GTPATH=c:\\gt"}, "c:\\gt"},
      {"parent of the drive's root is the root", {"C:\\..\\GT\\."}, {}, "C:\\..\\GT\\."},
      {"a carriage return closes the command line", {"C:\\GT\r"}, {}, "C:\\GT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    std::vector<std::string> environment = board.Mapped();
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const ProgramRun run = RunKelvrn(c.arguments, environment);
    EXPECT_EQ(run.exit_status, 0);
    // Every line keeps the DOS spelling: the home path, the LAN path and the
    // output line; so does line 3 of the hand-off file, for the DOS doors.
    EXPECT_EQ(run.output, FullReport(c.shown_home, "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG"));
    EXPECT_EQ(ReadBytes(board.home + "/KELVRN.DAT"), ExampleHandOff("F:\\DATA"));
    EXPECT_EQ(DirectoryEntries(board.home),
              (std::vector<std::string>{"GT.CNF", "GTUSER.BBS", "KELVRN.DAT"}));
    EXPECT_EQ(DirectoryEntries(board.lan + "/data"), std::vector<std::string>{"_USER.CTL"});
  }
}

TEST(DosDrives, HowTheMappedDirectoryIsGiven) {
  // Relative to the current directory, with a closing slash, or a letter
  // that is not mapped (the root of the file system, as without mapping).
  Board relative;
  const ProgramRun from_current =
      RunKelvrn({"C:\\GT"}, {"KELVRN_DRIVE_C=drive_c", "KELVRN_DRIVE_F=" + relative.lan},
                relative.root.path());
  EXPECT_EQ(from_current.output,
            FullReport("C:\\GT", "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG"));

  Board slash;
  const ProgramRun closing = RunKelvrn(
      {"C:\\GT"}, {"KELVRN_DRIVE_C=" + slash.drive_c + "/", "KELVRN_DRIVE_F=" + slash.lan});
  EXPECT_EQ(closing.output, FullReport("C:\\GT", "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG"));

  Board unmapped;
  const std::string home = "D:" + unmapped.home;
  const ProgramRun root = RunKelvrn({home}, unmapped.Mapped());
  EXPECT_EQ(root.output, FullReport(Upper(home), "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(unmapped.home + "/KELVRN.DAT"), ExampleHandOff("F:\\DATA"));
}

TEST(DosDrives, TheFirstAndTheLastLetter) {
  // A: and Z: are drives like the others: mapped, by KELVRN_DRIVE_A and
  // KELVRN_DRIVE_Z, their names are found under their directories; not
  // mapped, they stand for the root.
  Board board;
  const std::string before = ReadBytes(board.home + "/KELVRN.DAT");
  const std::string unmapped_home = "A:" + board.home;
  const std::string unmapped_lan = "Z:" + board.lan + "\\DATA";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string lan_path;    // the value of the LR line
    std::string shown_home;  // the home path as the screen shows it
  };
  const Case cases[] = {
      {"mapped",
       {"A:\\GT"},
       {"KELVRN_DRIVE_A=" + board.drive_c, "KELVRN_DRIVE_Z=" + board.lan},
       "Z:\\DATA",
       "A:\\GT"},
      {"mapped, lower-case letters",
       {},
       {"KELVRN_DRIVE_A=" + board.drive_c, "KELVRN_DRIVE_Z=" + board.lan, "GTPATH=a:\\gt"},
       "z:\\data",
       "a:\\gt"},
      {"not mapped", {unmapped_home}, {}, unmapped_lan, Upper(unmapped_home)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(board.home + "/KELVRN.DAT", before);
    WriteBytes(board.home + "/GT.CNF",
               "WF 1\r\nDU 0\r\nHF 25\r\nOF -2\r\nFG 7\r\nLR " + c.lan_path + "\r\n");
    const ProgramRun run = RunKelvrn(c.arguments, c.environment);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, FullReport(c.shown_home, "MARY JONES", c.lan_path, " 11 ", "ANNA BERG"));
    EXPECT_EQ(ReadBytes(board.home + "/KELVRN.DAT"), ExampleHandOff(c.lan_path));
    EXPECT_EQ(DirectoryEntries(board.lan + "/data"), std::vector<std::string>{"_USER.CTL"});
  }
}

TEST(DosDrives, ANewHandOffFileIsMadeOnTheMappedDrive) {
  Board board;
  std::filesystem::remove(board.home + "/KELVRN.DAT");
  const ProgramRun run = RunKelvrn({"C:\\GT"}, board.Mapped());
  EXPECT_EQ(run.output, FullReport("C:\\GT", "MARY JONES", "F:\\DATA", " 11 ", "Mr. Nobody..."));
  EXPECT_EQ(ReadBytes(board.home + "/kelvrn.dat"), ExampleHandOff("F:\\DATA"));
}

TEST(DosDrives, AMissingMappedDirectoryFailsAsAMissingPath) {
  const std::string caller_line = ReportLine(" The Caller online is ......... : ", "MARY JONES");
  const std::string lan_line = ReportLine(" The LANPATH is ............... : ", "F:\\DATA");
  struct Case {
    const char* what;
    std::vector<std::string> environment;  // {} for the board's two drives
    std::string after_home_line;
  };
  Board board;
  const std::string nowhere = board.root.File("nowhere");
  const Case cases[] = {
      {"drive C: on a directory that does not exist",
       {"KELVRN_DRIVE_C=" + nowhere, "KELVRN_DRIVE_F=" + board.lan},
       FailureScreenBytes("   Error opening C:\\GT\\GTUSER.BBS\r\n")},
      {"the LAN drive on a directory that does not exist",
       {"KELVRN_DRIVE_C=" + board.drive_c, "KELVRN_DRIVE_F=" + nowhere},
       caller_line + lan_line + FailureScreenBytes("   Error opening F:\\DATA\\_USER.CTL\r\n")},
      // The letter is upper case in the variable's name; an empty value maps
      // nothing. C: is then the root of the file system, which holds no GT.
      {"a lower-case letter in the name",
       {"KELVRN_DRIVE_c=" + board.drive_c, "KELVRN_DRIVE_F=" + board.lan},
       FailureScreenBytes("   Error opening C:\\GT\\GTUSER.BBS\r\n")},
      {"an empty value",
       {"KELVRN_DRIVE_C=", "KELVRN_DRIVE_F=" + board.lan},
       FailureScreenBytes("   Error opening C:\\GT\\GTUSER.BBS\r\n")},
  };
  const std::string before = ReadBytes(board.home + "/KELVRN.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = RunKelvrn({"C:\\GT"}, c.environment);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, kBanner + ReportLine(" The GTPATH is ................ : ", "C:\\GT") +
                              c.after_home_line);
    EXPECT_FALSE(Exists(nowhere));
    EXPECT_EQ(ReadBytes(board.home + "/KELVRN.DAT"), before);
    EXPECT_EQ(DirectoryEntries(board.lan + "/data"), std::vector<std::string>{"_USER.CTL"});
  }
}

}  // namespace
}  // namespace kelvrn
