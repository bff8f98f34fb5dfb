// Whole runs of kelvrn.exe whose layouts only Windows has: names outside
// ASCII, taken in code page 437; home paths past 260 characters; and a
// hand-off file that another program holds open or that is read-only. The
// bytes expected are those of every platform (support/report_screens); the
// layouts every platform has are in run/whole_run_test.cc.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/whole_runs.h"
#include "support/windows/windows_support.h"

namespace kelvrn {
namespace {

using testing::DirectoryEntries;
using testing::ErrorOpening;
using testing::ExampleFullReport;
using testing::ExampleHandOff;
using testing::ExampleHandOffInTheHome;
using testing::ExampleReport;
using testing::FailureScreenBytes;
using testing::FileSystemPath;
using testing::FullReport;
using testing::HostDirectory;
using testing::HostLayout;
using testing::JoinPath;
using testing::kNoFile;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportPart;
using testing::ReportThrough;
using testing::RunProgram;
using testing::Shown;
using testing::Upper;
using testing::UserRecords;
using testing::WholeRunCase;
using testing::WriteBytes;
namespace screen = testing::screen;

// Thirty directories of ten letters below the scratch directory.
std::string Deep() {
  std::string path = "abcdefghij";
  for (int i = 1; i < 30; ++i) path += "/abcdefghij";
  return path;
}

const WholeRunCase kWindowsWholeRuns[] = {
    // The directory "caf\u00e9" on the disk is "CAF\x82" in the texts of the
    // run: on the screen, in the hand-off file, in every name opened.
    {.name = "NamesOutsideAsciiAreCodePage437",
     .host = {.home_directory = "caf\xC3\xA9"},
     .shown_home = "{ROOT}\\CAF\x82",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // The long form (\\?\) takes the program past the old limit.
    {.name = "AHomePathPastTheOldLimitOf260Characters",
     .host = {.home_directory = Deep()},
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome,
     .before_run = [](const HostDirectory& host) { ASSERT_GT(host.home().size(), 300u); }},
};

class WindowsWholeRun : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(WindowsWholeRun, ScreenAndFiles) { testing::ExpectWholeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(WindowsLayouts, WindowsWholeRun, ::testing::ValuesIn(kWindowsWholeRuns),
                         testing::RowName);

ProgramRun RunOn(const std::string& home) {
  ProgramOptions options;
  options.arguments = {home};
  return RunProgram(options);
}

const std::vector<std::string> kTheHostsFiles = {"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"};

// A program that holds the hand-off file open, as a door started on another
// node may: the file cannot be moved over, so it is rewritten in place.
TEST(WindowsWholeRuns, AHandOffFileHeldOpenByAReaderIsRewrittenInPlace) {
  const HostDirectory host;
  const HANDLE reader = CreateFileW(FileSystemPath(host.File("kelvrn.dat")).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const ProgramRun run = RunOn(host.home());
  const std::string home = Upper(host.home());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  // The reader sees the new lines through its own handle.
  char bytes[256] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(reader, bytes, sizeof(bytes), &got, nullptr));
  CloseHandle(reader);
  EXPECT_EQ(std::string(bytes, got), ExampleHandOff(home));
  EXPECT_EQ(DirectoryEntries(host.home()), kTheHostsFiles);
}

// Refusals at the open for writing: a read-only file (refused as DOS
// refuses it, also where the system would let a move replace it), and a
// program that holds the file with deny-write terms. The old file stays as
// it was and no new file is left.
TEST(WindowsWholeRuns, AHandOffFileThatCannotBeWrittenIsCode5) {
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only" : "held with deny-write terms");
    const HostDirectory host;
    const std::string before = ReadBytes(host.File("kelvrn.dat"));
    const std::wstring hand_off = FileSystemPath(host.File("kelvrn.dat")).wstring();
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (read_only) {
      ASSERT_TRUE(SetFileAttributesW(hand_off.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      holder = CreateFileW(hand_off.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    const ProgramRun run = RunOn(host.home());
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    SetFileAttributesW(hand_off.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string home = Upper(host.home());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, ReportThrough(ExampleReport(home), ReportPart::kLastBlankLine) +
                              FailureScreenBytes(ErrorOpening(home, screen::kHandOffFile)));
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), before);
    EXPECT_EQ(DirectoryEntries(host.home()), kTheHostsFiles);
  }
}

// The banner and the home path line.
std::string Head(const std::string& home) {
  return testing::kBanner + testing::ReportLine(screen::kHomePathLabel, home);
}

// Each "<D>" of `text` replaced by `directory`.
std::string WithDirectory(std::string text, const std::string& directory) {
  for (std::size_t at = text.find("<D>"); at != std::string::npos; at = text.find("<D>", at)) {
    text.replace(at, 3, directory);
    at += directory.size();
  }
  return text;
}

// The example host's files in the directory `relative` below the scratch
// directory, as a layout's other files.
std::vector<std::pair<std::string, std::string>> ExampleFilesIn(const std::string& relative) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : testing::kAllHostFiles) {
    files.emplace_back(relative + "/" + name, ReadBytes(testing::SourcePath("examples/" + name)));
  }
  return files;
}

// The home path is the text after the program's name on the command line,
// as it was typed: the blanks, tabs and quotes that the C runtime's split
// of the arguments takes away or changes stay in it.
TEST(WindowsWholeRuns, TheCommandLineAsTyped) {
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
    // "my  board" (two blanks) and "my board" are both host directories.
    const HostDirectory host(
        {.home_directory = "my board", .other_files = ExampleFilesIn("my  board")});
    const std::string root = host.root();
    // A copy of the program in a directory whose name holds a blank.
    std::filesystem::create_directory(FileSystemPath(JoinPath(root, "my progs")));
    const std::string copy = JoinPath(root, "my progs\\kelvrn.exe");
    std::filesystem::copy_file(testing::ProgramPath(), FileSystemPath(copy));
    const bool copied = std::string(c.command_line).rfind("<P>", 0) != 0;

    std::string line = WithDirectory(c.command_line, root);
    if (!copied) line.replace(0, 3, "\"" + std::string(testing::ProgramPath()) + "\"");
    const std::string home = WithDirectory(c.home, Upper(root));
    const ProgramRun run =
        testing::RunCommandLine(line, ProgramOptions{}, copied ? copy : testing::ProgramPath());
    EXPECT_EQ(run.exit_status, 0);
    if (c.board != nullptr) {
      EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
      EXPECT_EQ(ReadBytes(JoinPath(JoinPath(root, c.board), "kelvrn.dat")), ExampleHandOff(home));
    } else {
      EXPECT_EQ(run.output,
                Head(home) + FailureScreenBytes(ErrorOpening(home, screen::kCallerFile)));
    }
  }
}

// A command line of blanks only is empty: the home path is GTPATH's.
TEST(WindowsWholeRuns, ACommandLineOfBlanksOnlyTakesGtpath) {
  const HostDirectory host;
  ProgramOptions options;
  options.environment = {"GTPATH=" + host.home()};
  const ProgramRun run =
      testing::RunCommandLine("\"" + std::string(testing::ProgramPath()) + "\"   ", options);
  EXPECT_EQ(run.output, FullReport(host.home(), "MARY JONES", "", " 11 ", "ANNA BERG"));
}

// "--help" and "--version" answer when the word is the whole command line,
// with nothing but blanks before it; quoted, or with a blank or a tab next
// to it, the word is a home path.
TEST(WindowsWholeRuns, OptionWordsOnTheCommandLineAsTyped) {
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
  const testing::TempDir cwd;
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
      EXPECT_EQ(run.output,
                Head(c.home) + FailureScreenBytes(ErrorOpening(c.home, screen::kCallerFile)));
    }
  }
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
TEST(WindowsWholeRuns, TheLanDriveMappedToADirectoryAsWindowsNamesIt) {
  struct Case {
    const char* what;
    std::string (*directory)(const std::string& root);  // of the scratch directory "C:\...\x"
  };
  const Case cases[] = {
      {"\\dir", [](const std::string& root) { return root.substr(2) + "\\lan"; }},
      {"/dir", [](const std::string& root) { return Slashed(root.substr(2)) + "/lan"; }},
      {"\\dir\\..\\dir2",
       [](const std::string& root) { return root.substr(2) + "\\board\\..\\lan"; }},
      {"C:\\dir", [](const std::string& root) { return root + "\\lan"; }},
      {"C:/dir", [](const std::string& root) { return Slashed(root) + "/lan"; }},
      {"C:\\dir\\..\\dir2", [](const std::string& root) { return root + "\\board\\..\\lan"; }},
      {"dir\\..\\dir2", [](const std::string&) { return std::string("board\\..\\lan"); }},
      {"dir", [](const std::string&) { return std::string("lan"); }},
      {"\\dir and a blank", [](const std::string& root) { return root.substr(2) + "\\lan "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostDirectory host({.home_directory = "board",
                              .configuration = "LR F:\\DATA\r\nWF 3\r\n",
                              .user_control_file = UserRecords({"X", "MARY JONES"}),
                              .lan_directory = "lan/data"});
    ASSERT_EQ(host.root().substr(1, 2), ":\\");
    ProgramOptions options;
    options.arguments = {host.home()};
    options.environment = {"KELVRN_DRIVE_F=" + c.directory(host.root())};
    options.working_directory = host.root();
    const ProgramRun run = RunProgram(options);
    const std::string home = Upper(host.home());
    EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "F:\\DATA", " 1 ", "ANNA BERG"));
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")),
              "MARY JONES\r\n 2 \r\nF:\\DATA\r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  }
}

// A home path that takes no new entry, where the old hand-off file may still
// be written: it is rewritten in place with the new lines. With no old file
// there is nothing to rewrite: the failure screen names it.
TEST(WindowsWholeRuns, InAHomePathThatTakesNoNewEntryTheHandOffFileIsRewrittenInPlace) {
  const HostDirectory host;
  const HostDirectory without_hand_off({.hand_off_file = kNoFile});
  const testing::DirectoryWithoutNewEntries fixed(host.home());
  const testing::DirectoryWithoutNewEntries fixed_empty(without_hand_off.home());
  if (!fixed.reason().empty()) GTEST_SKIP() << fixed.reason();
  ASSERT_EQ(fixed_empty.reason(), "");

  const ProgramRun run = RunOn(host.home());
  const std::string home = Upper(host.home());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), ExampleHandOff(home));
  EXPECT_EQ(DirectoryEntries(host.home()), kTheHostsFiles);

  const ProgramRun none = RunOn(without_hand_off.home());
  const std::string empty_home = Upper(without_hand_off.home());
  EXPECT_EQ(none.output,
            ReportThrough(ExampleReport(empty_home, screen::kNobody), ReportPart::kLastBlankLine) +
                FailureScreenBytes(ErrorOpening(empty_home, screen::kHandOffFile)));
  EXPECT_EQ(DirectoryEntries(without_hand_off.home()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs"}));
}

}  // namespace
}  // namespace kelvrn
