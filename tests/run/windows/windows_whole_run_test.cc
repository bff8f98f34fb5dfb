// Whole runs of kelvrn.exe on scratch host directories, standard output
// redirected to a file: every byte of the screen and of the hand-off file
// compared with the expectations that the whole runs on every platform
// share (support/report_screens).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn {
namespace {

using testing::CopyExample;
using testing::DirectoryEntries;
using testing::ExampleHandOff;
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
using testing::UserRecord;
using testing::WriteBytes;

ProgramRun RunKelvrn(std::vector<std::string> arguments,
                     std::vector<std::string> environment = {}) {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  return RunProgram(options);
}

// The bytes of a file named by a path that the code page of the test's
// narrow names may not hold.
std::string BytesAt(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string kCallerLine = ReportLine(" The Caller online is ......... : ", "MARY JONES");
const std::string kNoLanPath = ReportLine(" The LANPATH is ............... : ", "");
const std::string kRecordLine = " The Caller's RECORD NUMBER is  : 11 \r\n";

// The banner and the home path line.
std::string Head(const std::string& home) {
  return kBanner + ReportLine(" The GTPATH is ................ : ", home);
}

// The example's lines up to the previous caller, then the output line: what
// a run shows before the hand-off file is opened for writing.
std::string UpToTheOutputLine(const std::string& home, const std::string& previous) {
  return Head(home) + kCallerLine + kNoLanPath + kRecordLine +
         ReportLine(" The Previous caller online was : ", previous) + "\r\n" +
         " Output is to ................. : " + home + "\\kelvrn.dat\r\n\r\n";
}

TEST(WindowsWholeRun, TypicalRunThroughTheCommandLine) {
  TempDir dir;
  CopyExample(dir.path());
  const std::string home = Upper(dir.path());
  const ProgramRun run = RunKelvrn({dir.path()}, {"GTPATH=C:\\elsewhere"});
  EXPECT_EQ(run.exit_status, 0);
  // The same bytes as on Linux: CR LF once, never CR CR LF.
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), ExampleHandOff(home));
  const ProgramRun again = RunKelvrn({dir.path()});
  EXPECT_EQ(again.output, FullReport(home, "MARY JONES", "", " 11 ", "MARY JONES"));
  // No new file is left beside the hand-off file.
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
}

TEST(WindowsWholeRun, GtpathByItsExactNameWhenTheCommandLineIsEmpty) {
  TempDir dir;
  CopyExample(dir.path());
  // Windows' own look-up would take the first of these, whatever its case.
  const ProgramRun run = RunKelvrn({}, {"gtpath=C:\\nowhere", "GTPATH=" + dir.path()});
  EXPECT_EQ(run.output, FullReport(dir.path(), "MARY JONES", "", " 11 ", "ANNA BERG"));
  const ProgramRun none = RunKelvrn({}, {"gtpath=" + dir.path(), "GTPATHX=" + dir.path()});
  EXPECT_EQ(
      none.output,
      kBanner + FailureScreenBytes("   The GTPATH could NOT be found!\r\n"
                                   "   It is not SET in the Environment and it wasn't specified "
                                   "on the command line.\r\n"));
  EXPECT_EQ(none.exit_status, 0);
}

// Each "<D>" of `text` replaced by `directory`.
std::string WithDirectory(std::string text, const std::string& directory) {
  for (std::size_t at = text.find("<D>"); at != std::string::npos; at = text.find("<D>", at)) {
    text.replace(at, 3, directory);
    at += directory.size();
  }
  return text;
}

// The home path is the text after the program's name on the command line,
// as it was typed: the blanks, tabs and quotes that the C runtime's split
// of the arguments takes away or changes stay in it.
TEST(WindowsWholeRun, TheCommandLineAsTyped) {
  // "<P>" is the built program's path, quoted; a command line that does not
  // start with it starts a copy of the program in "<D>\my progs". "<D>" is
  // the scratch directory, upper-cased in the home path.
  struct Case {
    const char* command_line;
    const char* home;
    const char* board;  // the host directory that the home path names, or null for none
  };
  const Case cases[] = {
      {"<P> <D>\\my  board", "<D>\\MY  BOARD", "my  board"},   // two blanks, not one
      {"<P>   <D>\\my board\r", "<D>\\MY BOARD", "my board"},  // leading blanks go; it ends at CR
      {"<P><D>\\my board", "<D>\\MY BOARD", "my board"},  // a quoted name needs no blank after it
      {"\"<D>\\my progs\\kelvrn.exe\" <D>\\my board", "<D>\\MY BOARD", "my board"},
      // A trailing blank stays in the home path, after a quoted name and an
      // unquoted one; Windows drops it from the name's part, as from any
      // name it resolves, so the board is found.
      {"<P> <D>\\my board ", "<D>\\MY BOARD ", "my board"},
      {"kelvrn.exe <D>\\my board  ", "<D>\\MY BOARD  ", "my board"},
      {"<P>\t<D>\\my board", "\t<D>\\MY BOARD", nullptr},         // a tab is not skipped,
      {"kelvrn.exe\t<D>\\my board", "\t<D>\\MY BOARD", nullptr},  // nor taken for a separator
      {"<P> \"<D>\\my board\"", "\"<D>\\MY BOARD\"", nullptr},    // quotes stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    TempDir dir;
    // "my  board" (two blanks) and "my board" are both host directories.
    for (const char* board : {"my  board", "my board"}) {
      std::filesystem::create_directory(dir.File(board));
      CopyExample(dir.File(board));
    }
    // A copy of the program in a directory whose name holds a blank.
    std::filesystem::create_directory(dir.File("my progs"));
    const std::string copy = dir.File("my progs\\kelvrn.exe");
    std::filesystem::copy_file(testing::ProgramPath(), copy);
    const bool copied = std::string(c.command_line).rfind("<P>", 0) != 0;

    std::string line = WithDirectory(c.command_line, dir.path());
    if (!copied) line.replace(0, 3, "\"" + std::string(testing::ProgramPath()) + "\"");
    const std::string home = WithDirectory(c.home, Upper(dir.path()));
    const ProgramRun run =
        testing::RunCommandLine(line, ProgramOptions{}, copied ? copy : testing::ProgramPath());
    EXPECT_EQ(run.exit_status, 0);
    if (c.board != nullptr) {
      EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
      EXPECT_EQ(ReadBytes(dir.File(c.board + std::string("\\kelvrn.dat"))), ExampleHandOff(home));
    } else {
      EXPECT_EQ(run.output,
                Head(home) + FailureScreenBytes("   Error opening " + home + "\\GTUSER.BBS\r\n"));
    }
  }
}

// A command line of blanks only is empty: the home path is GTPATH's.
TEST(WindowsWholeRun, ACommandLineOfBlanksOnlyTakesGtpath) {
  TempDir dir;
  CopyExample(dir.path());
  ProgramOptions options;
  options.environment = {"GTPATH=" + dir.path()};
  const ProgramRun run =
      testing::RunCommandLine("\"" + std::string(testing::ProgramPath()) + "\"   ", options);
  EXPECT_EQ(run.output, FullReport(dir.path(), "MARY JONES", "", " 11 ", "ANNA BERG"));
}

// "--help" and "--version" answer when the word is the whole command line,
// with nothing but blanks before it; quoted, or with a blank or a tab next
// to it, the word is a home path.
TEST(WindowsWholeRun, OptionWordsOnTheCommandLineAsTyped) {
  struct Case {
    const char* after_name;
    const char* answer;  // the start of the output, or null for a home path
    const char* home;
  };
  const Case cases[] = {
      {" --help", "Usage: kelvrn", nullptr},
      {"   --version", "kelvrn " KELVRN_VERSION "\n", nullptr},
      {" --help ", nullptr, "--HELP "},
      {" \"--help\"", nullptr, "\"--HELP\""},
      {"\t--version", nullptr, "\t--VERSION"},
  };
  TempDir cwd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_name);
    ProgramOptions options;
    options.working_directory = cwd.path();
    const ProgramRun run = testing::RunCommandLine(
        "\"" + std::string(testing::ProgramPath()) + "\"" + c.after_name, options);
    EXPECT_EQ(run.exit_status, 0);
    if (c.answer != nullptr) {
      EXPECT_EQ(run.output.rfind(c.answer, 0), 0u) << run.output;
    } else {
      EXPECT_EQ(run.output, Head(c.home) + FailureScreenBytes(std::string("   Error opening ") +
                                                              c.home + "\\GTUSER.BBS\r\n"));
    }
  }
}

TEST(WindowsWholeRun, NamesOutsideAsciiAreCodePage437) {
  TempDir dir;
  // The directory "caf\u00e9" on the disk is "CAF\x82" in the texts of the
  // run: on the screen, in the hand-off file, in every name opened.
  const std::string wide_name = dir.path() + "\\caf\xC3\xA9";
  std::filesystem::create_directory(std::filesystem::u8path(wide_name));
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    std::filesystem::copy_file(testing::SourcePath(std::string("examples/") + name),
                               std::filesystem::u8path(wide_name + "\\" + name));
  }
  const ProgramRun run = RunKelvrn({wide_name});
  const std::string home = Upper(dir.path()) + "\\CAF\x82";
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(BytesAt(std::filesystem::u8path(wide_name + "\\kelvrn.dat")), ExampleHandOff(home));
}

TEST(WindowsWholeRun, FailureScreens) {
  struct Case {
    const char* what;
    void (*make)(const std::string& dir);
    // The whole output, given the home path.
    std::string (*screen)(const std::string& home);
  };
  const Case cases[] = {
      {"no caller file (code 2)", [](const std::string&) {},
       [](const std::string& home) {
         return Head(home) + FailureScreenBytes("   Error opening " + home + "\\GTUSER.BBS\r\n");
       }},
      {"no configuration file (code 3)",
       [](const std::string& dir) {
         CopyExample(dir);
         std::filesystem::remove(dir + "\\gt.cnf");
       },
       [](const std::string& home) {
         return Head(home) + kCallerLine +
                FailureScreenBytes("   Error opening " + home + "\\GT.CNF\r\n");
       }},
      {"empty caller file (code 0)",
       [](const std::string& dir) { WriteBytes(dir + "\\gtuser.bbs", ""); },
       [](const std::string& home) { return Head(home) + FailureScreenBytes(""); }},
      {"empty hand-off file (code 0)",
       [](const std::string& dir) {
         CopyExample(dir);
         WriteBytes(dir + "\\kelvrn.dat", "");
       },
       [](const std::string& home) {
         return Head(home) + kCallerLine + kNoLanPath + kRecordLine + FailureScreenBytes("");
       }},
      {"a directory in place of the hand-off file (code 5)",
       [](const std::string& dir) {
         CopyExample(dir);
         std::filesystem::remove(dir + "\\kelvrn.dat");
         std::filesystem::create_directory(dir + "\\kelvrn.dat");
       },
       [](const std::string& home) {
         return UpToTheOutputLine(home, "Mr. Nobody...") +
                FailureScreenBytes("   Error opening " + home + "\\KELVRN.DAT\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const ProgramRun run = RunKelvrn({dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.screen(Upper(dir.path())));
  }
}

TEST(WindowsWholeRun, NoHandOffFileYetAndTheLanPathRule) {
  TempDir dir;
  CopyExample(dir.path());
  std::filesystem::remove(dir.File("kelvrn.dat"));
  const std::string home = Upper(dir.path());
  const ProgramRun first = RunKelvrn({dir.path()});
  EXPECT_EQ(first.output, FullReport(home, "MARY JONES", "", " 11 ", "Mr. Nobody..."));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), ExampleHandOff(home));

  // The user control file from the LAN path, given with a drive letter and
  // forward slashes; the hand-off file stays in the home path.
  const std::string lan = dir.File("lan");
  std::filesystem::create_directory(lan);
  WriteBytes(lan + "\\_user.ctl", UserRecord("X") + UserRecord("MARY JONES"));
  std::string lan_path = lan;
  for (char& c : lan_path) c = c == '\\' ? '/' : c;
  WriteBytes(dir.File("gt.cnf"), "LR " + lan_path + "\r\nWF 3\r\n");
  const ProgramRun lan_run = RunKelvrn({dir.path()});
  EXPECT_EQ(lan_run.output, FullReport(home, "MARY JONES", lan_path, " 1 ", "MARY JONES"));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")),
            "MARY JONES\r\n 2 \r\n" + lan_path + "\r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
}

// The directory with every backslash a slash.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The LAN drive F: mapped to a directory named as other Windows programs
// name one: with or without its drive, with either separator, with "..",
// from the current directory, with the blank that a batch file's "set" line
// may leave at its end.
TEST(WindowsWholeRun, TheLanDriveMappedToADirectoryAsWindowsNamesIt) {
  struct Case {
    const char* what;
    std::string (*directory)(const std::string& dir);  // of the scratch directory "C:\...\x"
  };
  const Case cases[] = {
      {"\\dir", [](const std::string& dir) { return dir.substr(2) + "\\lan"; }},
      {"/dir", [](const std::string& dir) { return Slashed(dir.substr(2)) + "/lan"; }},
      {"\\dir\\..\\dir2",
       [](const std::string& dir) { return dir.substr(2) + "\\board\\..\\lan"; }},
      {"C:\\dir", [](const std::string& dir) { return dir + "\\lan"; }},
      {"C:/dir", [](const std::string& dir) { return Slashed(dir) + "/lan"; }},
      {"C:\\dir\\..\\dir2", [](const std::string& dir) { return dir + "\\board\\..\\lan"; }},
      {"dir\\..\\dir2", [](const std::string&) { return std::string("board\\..\\lan"); }},
      {"dir", [](const std::string&) { return std::string("lan"); }},
      {"\\dir and a blank", [](const std::string& dir) { return dir.substr(2) + "\\lan "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(dir.path().substr(1, 2), ":\\");
    const std::string board = dir.File("board");
    std::filesystem::create_directory(board);
    CopyExample(board);
    WriteBytes(board + "\\gt.cnf", "LR F:\\DATA\r\nWF 3\r\n");
    std::filesystem::create_directories(dir.File("lan\\data"));
    WriteBytes(dir.File("lan\\data\\_user.ctl"), UserRecord("X") + UserRecord("MARY JONES"));
    ProgramOptions options;
    options.arguments = {board};
    options.environment = {"KELVRN_DRIVE_F=" + c.directory(dir.path())};
    options.working_directory = dir.path();
    const ProgramRun run = RunProgram(options);
    const std::string home = Upper(board);
    EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "F:\\DATA", " 1 ", "ANNA BERG"));
    EXPECT_EQ(ReadBytes(board + "\\kelvrn.dat"),
              "MARY JONES\r\n 2 \r\nF:\\DATA\r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  }
}

TEST(WindowsWholeRun, HostFilesNamedInUpperCaseKeepTheirNames) {
  TempDir dir;
  // Made under these names (a rename that changes the case only is no
  // rename under wine).
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    WriteBytes(dir.File(Upper(name)),
               ReadBytes(testing::SourcePath(std::string("examples/") + name)));
  }
  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), ExampleHandOff(home));
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"GT.CNF", "GTUSER.BBS", "KELVRN.DAT", "_USER.CTL"}));
}

// A program that holds the hand-off file open, as a door started on another
// node may: the file cannot be moved over, so it is rewritten in place.
TEST(WindowsWholeRun, AHandOffFileHeldOpenByAReaderIsRewrittenInPlace) {
  TempDir dir;
  CopyExample(dir.path());
  const std::wstring hand_off = std::filesystem::path(dir.File("kelvrn.dat")).wstring();
  const HANDLE reader =
      CreateFileW(hand_off.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  // The reader sees the new lines through its own handle.
  char bytes[256] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(reader, bytes, sizeof(bytes), &got, nullptr));
  CloseHandle(reader);
  EXPECT_EQ(std::string(bytes, got), ExampleHandOff(home));
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
}

// A home path that takes no new entry, where the old hand-off file may still
// be written: it is rewritten in place with the new lines. With no old file
// there is nothing to rewrite: the failure screen names it.
TEST(WindowsWholeRun, InAHomePathThatTakesNoNewEntryTheHandOffFileIsRewrittenInPlace) {
  TempDir dir;
  CopyExample(dir.path());
  TempDir empty_dir;
  CopyExample(empty_dir.path());
  std::filesystem::remove(empty_dir.File("kelvrn.dat"));
  const testing::DirectoryWithoutNewEntries fixed(dir.path());
  const testing::DirectoryWithoutNewEntries fixed_empty(empty_dir.path());
  if (!fixed.reason().empty()) GTEST_SKIP() << fixed.reason();
  ASSERT_EQ(fixed_empty.reason(), "");

  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), ExampleHandOff(home));
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));

  const ProgramRun none = RunKelvrn({empty_dir.path()});
  const std::string empty_home = Upper(empty_dir.path());
  EXPECT_EQ(none.output,
            UpToTheOutputLine(empty_home, "Mr. Nobody...") +
                FailureScreenBytes("   Error opening " + empty_home + "\\KELVRN.DAT\r\n"));
  EXPECT_EQ(DirectoryEntries(empty_dir.path()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs"}));
}

// Refusals at the open for writing: a read-only file (refused as DOS
// refuses it, also where the system would let a move replace it), and a
// program that holds the file with deny-write terms. The old file stays as
// it was and no new file is left.
TEST(WindowsWholeRun, AHandOffFileThatCannotBeWrittenShowsCodeFive) {
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only" : "held with deny-write terms");
    TempDir dir;
    CopyExample(dir.path());
    const std::string before = ReadBytes(dir.File("kelvrn.dat"));
    const std::wstring hand_off = std::filesystem::path(dir.File("kelvrn.dat")).wstring();
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (read_only) {
      ASSERT_TRUE(SetFileAttributesW(hand_off.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      holder = CreateFileW(hand_off.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    const ProgramRun run = RunKelvrn({dir.path()});
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    SetFileAttributesW(hand_off.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string home = Upper(dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, UpToTheOutputLine(home, "ANNA BERG") +
                              FailureScreenBytes("   Error opening " + home + "\\KELVRN.DAT\r\n"));
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), before);
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
  }
}

TEST(WindowsWholeRun, AHomePathPastTheOldLimitOf260Characters) {
  TempDir dir;
  std::filesystem::path deep =
      std::filesystem::path(L"\\\\?\\" + std::filesystem::path(dir.path()).wstring());
  for (int i = 0; i < 30; ++i) deep /= "abcdefghij";
  std::filesystem::create_directories(deep);
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    std::filesystem::copy_file(testing::SourcePath(std::string("examples/") + name), deep / name);
  }
  std::string home = dir.path();
  for (int i = 0; i < 30; ++i) home += "\\abcdefghij";
  ASSERT_GT(home.size(), 300u);
  const ProgramRun run = RunKelvrn({home});
  EXPECT_EQ(run.output, FullReport(Upper(home), "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(BytesAt(deep / "kelvrn.dat"), ExampleHandOff(Upper(home)));
}

}  // namespace
}  // namespace kelvrn
