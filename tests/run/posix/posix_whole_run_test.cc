// Whole runs whose outcome holds on POSIX only: a file-size limit that
// refuses the new hand-off file, the permission bits the file keeps, and a
// drive letter without a mapped directory, which is the root of the one
// file system. The layouts every platform has are in run/whole_run_test.cc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/whole_runs.h"

namespace kelvrn {
namespace {

using testing::ErrorOpening;
using testing::ExampleFailsOpeningTheCallerFile;
using testing::ExampleFullReport;
using testing::ExampleHandOff;
using testing::ExampleHandOffInTheHome;
using testing::ExampleThenFailure;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::HostDirectory;
using testing::KeptHandOff;
using testing::ReportPart;
using testing::Shown;
using testing::WholeRunCase;
namespace screen = testing::screen;

void MakeTheHandOffFileGroupReadable(const HostDirectory& host) {
  ASSERT_EQ(chmod(host.File("kelvrn.dat").c_str(), 0640), 0);
}

void ExpectAGroupReadableHandOffFile(const HostDirectory& host) {
  struct stat info {};
  ASSERT_EQ(stat(host.File("kelvrn.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

const WholeRunCase kPosixWholeRuns[] = {
    // The new file's lines pass the limit: the general failure screen, and
    // the old file as it was, with nothing left beside it.
    {.name = "AFileSizeLimitLeavesTheOldHandOffFile",
     .screen = [](const Shown& s) { return ExampleFullReport(s) + FailureScreenBytes(""); },
     .hand_off = KeptHandOff,
     .before_run = MakeTheHandOffFileGroupReadable,
     .after_run = ExpectAGroupReadableHandOffFile,
     .run =
         [](const testing::ProgramOptions& options) {
           return testing::RunProgramWithFileSizeLimit(options, 20);
         }},
    {.name = "ARewrittenHandOffFileKeepsItsPermissionBits",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome,
     .before_run = MakeTheHandOffFileGroupReadable,
     .after_run = ExpectAGroupReadableHandOffFile},
    // Trailing blanks stay part of the home path and of every name made
    // from it: a name may end in a blank here, so "my board " is not
    // "my board". (Windows drops them from a name's parts, as it drops
    // them from every name it resolves.)
    {.name = "TrailingBlanksStayInTheHomePath",
     .host = {.home_directory = "my board"},
     .arguments = {"{home} "},
     .shown_home = "{HOME} ",
     .screen = ExampleFailsOpeningTheCallerFile,
     .hand_off = KeptHandOff},
    // A drive letter without a directory of its own is the root, as
    // without any mapping; another letter's mapping changes nothing.
    {.name = "ADriveLetterWithoutADirectoryIsTheRoot",
     .arguments = {"D:{home}"},
     .environment = {"KELVRN_DRIVE_C={root}"},
     .shown_home = "D:{HOME}",
     .screen = ExampleFullReport,
     .hand_off = ExampleHandOffInTheHome},
    // So are the first and the last letter, A: and Z:, when not mapped.
    {.name = "TheFirstAndTheLastLetterUnmappedAreTheRoot",
     .host = {.configuration = "WF 1\r\nDU 0\r\nHF 25\r\nOF -2\r\nFG 7\r\nLR Z:{lan}\r\n",
              .lan_directory = "lan"},
     .arguments = {"A:{home}"},
     .shown_home = "A:{HOME}",
     .screen =
         [](const Shown& s) {
           return FullReport(s.home, "MARY JONES", "Z:" + s.lan, " 11 ", "ANNA BERG");
         },
     .hand_off = [](const Shown& s) { return ExampleHandOff("Z:" + s.lan); }},
};

class PosixWholeRun : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(PosixWholeRun, ScreenAndFiles) { testing::ExpectWholeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(PosixLayouts, PosixWholeRun, ::testing::ValuesIn(kPosixWholeRuns),
                         testing::RowName);

}  // namespace
}  // namespace kelvrn
