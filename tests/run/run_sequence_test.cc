// The whole run, end to end: the built program on host directories made in
// scratch dirs, standard output redirected to a file, every byte of the
// screen and of the hand-off file compared.
#include "run/run_sequence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::CopyExample;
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
using testing::UserRecord;
using testing::WriteBytes;

const std::string kCallerLine = "12 MARY JONES 555-0142 TARNWICK ANSI 19:42 60 1200 Y\r\n";

ProgramRun RunKelvrn(std::vector<std::string> arguments,
                     std::vector<std::string> environment = {}) {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  return RunProgram(options);
}

TEST(WholeRun, TypicalRunThroughTheCommandLine) {
  TempDir dir;
  CopyExample(dir.path());
  const std::string home = Upper(dir.path());

  const ProgramRun run = RunKelvrn({dir.path()}, {"GTPATH=/elsewhere"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")),
            "MARY JONES\r\n 12 \r\n" + home + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n");

  // The next run shows this caller as the previous one.
  const ProgramRun again = RunKelvrn({dir.path()});
  EXPECT_EQ(again.output, FullReport(home, "MARY JONES", "", " 11 ", "MARY JONES"));
}

TEST(WholeRun, GtpathIsTakenUnchangedWhenTheCommandLineIsEmpty) {
  TempDir dir;
  CopyExample(dir.path());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
    const ProgramRun run = RunKelvrn(arguments, {"gtpath=/nowhere", "GTPATH=" + dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, FullReport(dir.path(), "MARY JONES", "", " 11 ",
                                     arguments.empty() ? "ANNA BERG" : "MARY JONES"));
  }
}

TEST(WholeRun, CommandLineBlanksAndArguments) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("my board"));
  CopyExample(dir.File("my board"));
  // Leading blanks are dropped and the arguments joined with one blank.
  const ProgramRun run = RunKelvrn({"  " + dir.path() + "/my", "board"});
  EXPECT_EQ(run.output,
            FullReport(Upper(dir.path()) + "/MY BOARD", "MARY JONES", "", " 11 ", "ANNA BERG"));
  // Trailing blanks stay part of the home path and of every name made from it.
  const ProgramRun trailing = RunKelvrn({dir.path() + "/my board "});
  const std::string home = Upper(dir.path()) + "/MY BOARD ";
  EXPECT_EQ(trailing.output,
            kBanner + ReportLine(" The GTPATH is ................ : ", home) +
                FailureScreenBytes("   Error opening " + home + "\\GTUSER.BBS\r\n"));
}

TEST(WholeRun, CommandLineEndsBeforeACarriageReturn) {
  // A node's start script saved with CR LF line ends passes the carriage
  // return on at the end of its last argument.
  TempDir dir;
  std::filesystem::create_directory(dir.File("my board"));
  CopyExample(dir.File("my board"));
  const std::string home = Upper(dir.File("my board"));
  const std::string hand_off =
      "MARY JONES\r\n 12 \r\n" + home + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n";

  const ProgramRun run = RunKelvrn({dir.File("my board") + "\r"}, {"GTPATH=/elsewhere"});
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  EXPECT_EQ(ReadBytes(dir.File("my board/kelvrn.dat")), hand_off);

  const ProgramRun joined = RunKelvrn({dir.path() + "/my", "board\r"});
  EXPECT_EQ(joined.output, FullReport(home, "MARY JONES", "", " 11 ", "MARY JONES"));

  // A carriage return alone is an empty command line: GTPATH is used, as it
  // stands.
  const ProgramRun empty = RunKelvrn({"\r"}, {"GTPATH=" + dir.File("my board")});
  EXPECT_EQ(empty.output, FullReport(dir.File("my board"), "MARY JONES", "", " 11 ", "MARY JONES"));
  EXPECT_EQ(
      ReadBytes(dir.File("my board/kelvrn.dat")),
      "MARY JONES\r\n 12 \r\n" + dir.File("my board") + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n");
}

TEST(WholeRun, FailureScreens) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;
    // The expected output after the banner, given the home path.
    std::function<std::string(const std::string& home)> screen;
    bool hand_off_kept;  // the hand-off file is left byte for byte as it was
  };
  const std::string cnf_line = ReportLine(" The Caller online is ......... : ", "MARY JONES");
  const Case cases[] = {
      {"no caller file (code 2)", [](const std::string&) {},
       [](const std::string& home) { return "   Error opening " + home + "\\GTUSER.BBS\r\n"; },
       true},
      {"no configuration file (code 3)",
       [](const std::string& dir) { WriteBytes(dir + "/gtuser.bbs", kCallerLine); },
       [&](const std::string& home) {
         return cnf_line + "   Error opening " + home + "\\GT.CNF\r\n";
       },
       true},
      {"empty caller file (code 0)",
       [](const std::string& dir) { WriteBytes(dir + "/gtuser.bbs", ""); },
       [](const std::string&) { return std::string(); }, true},
      {"caller line with eight spaces (code 0)",
       [](const std::string& dir) {
         WriteBytes(dir + "/gtuser.bbs", "1 JOHN SMITH A B C D 12 34\r\n");
       },
       [](const std::string&) { return std::string(); }, true},
      {"setting out of range (code 0)",
       [](const std::string& dir) {
         CopyExample(dir);
         WriteBytes(dir + "/gt.cnf", "WF 40000\r\n");
       },
       [&cnf_line](const std::string&) { return std::string(cnf_line); }, true},
      {"empty hand-off file (code 0)",
       [](const std::string& dir) {
         CopyExample(dir);
         WriteBytes(dir + "/kelvrn.dat", "");
       },
       [&](const std::string&) {
         return cnf_line + ReportLine(" The LANPATH is ............... : ", "") +
                " The Caller's RECORD NUMBER is  : 11 \r\n";
       },
       true},
      {"hand-off file that cannot be written (code 5)",
       [](const std::string& dir) {
         CopyExample(dir);
         std::filesystem::remove(dir + "/kelvrn.dat");
         std::filesystem::create_directory(dir + "/kelvrn.dat");
       },
       [&](const std::string& home) {
         return cnf_line + ReportLine(" The LANPATH is ............... : ", "") +
                " The Caller's RECORD NUMBER is  : 11 \r\n" +
                ReportLine(" The Previous caller online was : ", "Mr. Nobody...") + "\r\n" +
                " Output is to ................. : " + home + "\\kelvrn.dat\r\n\r\n" +
                "   Error opening " + home + "\\KELVRN.DAT\r\n";
       },
       false},
      {"hand-off file that cannot be written, LAN path in use (code 5)",
       [](const std::string& dir) {
         // The LAN path, in the upper case of the home path, is the data
         // path; the failure names the hand-off file in the home path.
         CopyExample(dir);
         std::filesystem::create_directory(dir + "/lan");
         WriteBytes(dir + "/lan/_user.ctl", UserRecord("X") + UserRecord("MARY JONES"));
         WriteBytes(dir + "/gt.cnf", "LR " + Upper(dir) + "/LAN\r\n");
         std::filesystem::remove(dir + "/kelvrn.dat");
         std::filesystem::create_directory(dir + "/kelvrn.dat");
       },
       [&](const std::string& home) {
         return cnf_line + ReportLine(" The LANPATH is ............... : ", home + "/LAN") +
                " The Caller's RECORD NUMBER is  : 1 \r\n" +
                ReportLine(" The Previous caller online was : ", "Mr. Nobody...") + "\r\n" +
                " Output is to ................. : " + home + "\\kelvrn.dat\r\n\r\n" +
                "   Error opening " + home + "\\KELVRN.DAT\r\n";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const bool had_hand_off = std::filesystem::is_regular_file(dir.File("kelvrn.dat"));
    const std::string before = had_hand_off ? ReadBytes(dir.File("kelvrn.dat")) : "";
    const ProgramRun run = RunKelvrn({dir.path()});
    const std::string home = Upper(dir.path());
    EXPECT_EQ(run.exit_status, 0);
    const std::string head = kBanner + ReportLine(" The GTPATH is ................ : ", home);
    const std::string screen = c.screen(home);
    // The report lines printed before the failure come first, then the bell
    // and the failure screen (the colour and clearing steps act on a
    // terminal only).
    const std::size_t lines_end = screen.rfind("   Error opening ");
    const std::string report_part =
        lines_end == std::string::npos ? screen : screen.substr(0, lines_end);
    const std::string code_line = lines_end == std::string::npos ? "" : screen.substr(lines_end);
    EXPECT_EQ(run.output, head + report_part + FailureScreenBytes(code_line));
    if (c.hand_off_kept && had_hand_off) {
      EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), before);
    }
  }
}

TEST(WholeRun, NoHomePath) {
  const std::string screen =
      kBanner + FailureScreenBytes(
                    "   The GTPATH could NOT be found!\r\n"
                    "   It is not SET in the Environment and it wasn't specified on the command "
                    "line.\r\n");
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, std::vector<std::string>{"GTPATH="},
        std::vector<std::string>{"gtpath=/tmp", "GTPATHX=/tmp", "XGTPATH=/tmp"}}) {
    const ProgramRun run = RunKelvrn({}, environment);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, screen);
  }
}

TEST(WholeRun, NoHandOffFileYet) {
  TempDir dir;
  CopyExample(dir.path());
  std::filesystem::remove(dir.File("kelvrn.dat"));
  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "Mr. Nobody..."));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")),
            "MARY JONES\r\n 12 \r\n" + home + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n");
}

TEST(WholeRun, LanPathRule) {
  TempDir dir;
  CopyExample(dir.path());
  const std::string lan = dir.File("lan");
  std::filesystem::create_directory(lan);
  WriteBytes(lan + "/_user.ctl", UserRecord("X") + UserRecord("MARY JONES"));
  WriteBytes(dir.File("gt.cnf"), "LR " + lan + "\r\nWF 3\r\n");

  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", lan, " 1 ", "ANNA BERG"));
  // The hand-off file stays in the home path; its third line is the LAN path.
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")),
            "MARY JONES\r\n 2 \r\n" + lan + "\r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");

  // A LAN path that names no directory: the failure names the LAN path.
  WriteBytes(dir.File("gt.cnf"), "LR " + lan + "/gone\r\n");
  const ProgramRun missing = RunKelvrn({dir.path()});
  EXPECT_NE(missing.output.find("   Error opening " + lan + "/gone\\_USER.CTL\r\n"),
            std::string::npos);

  // A one-character LAN path is shown but not applied.
  WriteBytes(dir.File("gt.cnf"), "LR X\r\n");
  const ProgramRun one = RunKelvrn({dir.path()});
  EXPECT_EQ(one.output, FullReport(home, "MARY JONES", "X", " 11 ", "MARY JONES"));
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")).substr(0, 18 + home.size()),
            "MARY JONES\r\n 12 \r\n" + home);
}

TEST(WholeRun, HostFilesNamedInUpperCase) {
  TempDir dir;
  CopyExample(dir.path());
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    std::filesystem::rename(dir.File(name), dir.File(Upper(name)));
  }
  const ProgramRun run = RunKelvrn({dir.path()});
  const std::string home = Upper(dir.path());
  EXPECT_EQ(run.output, FullReport(home, "MARY JONES", "", " 11 ", "ANNA BERG"));
  // The existing file is rewritten under its own name; no second file appears.
  EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")).substr(0, 12), "MARY JONES\r\n");
  EXPECT_FALSE(Exists(dir.File("kelvrn.dat")));
}

TEST(WholeRun, AFailedWriteLeavesTheOldHandOffFile) {
  TempDir dir;
  CopyExample(dir.path());
  chmod(dir.File("kelvrn.dat").c_str(), 0640);
  const std::string before = ReadBytes(dir.File("kelvrn.dat"));
  ProgramOptions options;
  options.arguments = {dir.path()};
  options.file_size_limit = 20;  // the new file's lines pass this
  const ProgramRun run = RunProgram(options);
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

TEST(WholeRun, AHomePathTooLongForTheOutputLineEndsTheRun) {
  // A home path that resolves to a short directory but is too long to join
  // with the output label: after the resume with "Mr. Nobody..." the output
  // line fails, which must end the run rather than resume again.
  TempDir dir;
  CopyExample(dir.path());
  std::filesystem::remove(dir.File("kelvrn.dat"));
  std::string home = dir.path();
  while (home.size() < 32740) home += "/.";
  const ProgramRun run = RunKelvrn({home});
  EXPECT_EQ(run.exit_status, 0);
  const std::string upper = Upper(home);
  EXPECT_EQ(run.output, kBanner + ReportLine(" The GTPATH is ................ : ", upper) +
                            ReportLine(" The Caller online is ......... : ", "MARY JONES") +
                            ReportLine(" The LANPATH is ............... : ", "") +
                            " The Caller's RECORD NUMBER is  : 11 \r\n" +
                            ReportLine(" The Previous caller online was : ", "Mr. Nobody...") +
                            "\r\n" + FailureScreenBytes(""));
  EXPECT_FALSE(Exists(dir.File("kelvrn.dat")));
}

TEST(ResolveHomePath, CommandLineWinsOverGtpath) {
  const char* environment[] = {"GTPATH=c:\\gt", nullptr};
  EXPECT_EQ(ResolveHomePath("C:\\BBS", environment), "C:\\BBS");
  EXPECT_EQ(ResolveHomePath("", environment), "c:\\gt");
  EXPECT_EQ(ResolveHomePath("\tX", environment), "\tX");
  const char* none[] = {"GTPATH_OLD=x", nullptr};
  EXPECT_EQ(ResolveHomePath("", none), "");
}

}  // namespace
}  // namespace kelvrn
