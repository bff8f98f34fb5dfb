// Whole runs of kelvrn.exe whose layouts only Windows has: names outside
// ASCII, taken in code page 437; home paths past 260 characters; and a
// hand-off file that another program holds open or that is read-only. The
// bytes expected are those of every platform (support/report_screens); the
// layouts every platform has are in run/whole_run_test.cc.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/whole_runs.h"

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
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportPart;
using testing::ReportThrough;
using testing::RunProgram;
using testing::Shown;
using testing::Upper;
using testing::WholeRunCase;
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

}  // namespace
}  // namespace kelvrn
