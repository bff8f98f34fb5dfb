// Whole runs whose outcome holds on POSIX only: a file-size limit that
// refuses the new hand-off file, the permission bits it keeps, and a drive
// letter without a mapped directory, which is the root of the one file
// system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::CopyExample;
using testing::ExampleHandOff;
using testing::FailureScreenBytes;
using testing::FullReport;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::RunProgram;
using testing::TempDir;
using testing::Upper;
using testing::WriteBytes;

ProgramRun RunKelvrn(std::vector<std::string> arguments,
                     std::vector<std::string> environment = {}) {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  return RunProgram(options);
}

TEST(WholeRun, AFailedWriteLeavesTheOldHandOffFile) {
  TempDir dir;
  CopyExample(dir.path());
  chmod(dir.File("kelvrn.dat").c_str(), 0640);
  const std::string before = ReadBytes(dir.File("kelvrn.dat"));
  ProgramOptions options;
  options.arguments = {dir.path()};
  // The new file's lines pass this limit.
  const ProgramRun run = testing::RunProgramWithFileSizeLimit(options, 20);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end_signal, 0);
  const std::string home = Upper(dir.path());
  const std::string report = FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG");
  EXPECT_EQ(run.output, report + FailureScreenBytes(""));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), before);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));

  // A write that succeeds keeps the file's permission bits.
  RunKelvrn({dir.path()});
  struct stat info {};
  ASSERT_EQ(stat(dir.File("kelvrn.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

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

TEST(DosDrives, ALetterWithoutADirectoryIsTheRoot) {
  Board unmapped;
  const std::string home = "D:" + unmapped.home;
  const ProgramRun root = RunKelvrn({home}, unmapped.Mapped());
  EXPECT_EQ(root.output, FullReport(Upper(home), "MARY JONES", "F:\\DATA", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(unmapped.home + "/KELVRN.DAT"), ExampleHandOff("F:\\DATA"));
}
}  // namespace
}  // namespace kelvrn
