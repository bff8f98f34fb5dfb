// The two option words of the installed program, run end to end: "--help"
// and "--version" answer only when they are the whole command line; every
// other command line is the home path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::RunProgram;
using testing::TempDir;

TEST(OptionWordsTest, VersionIsPrintedAndTheRunDoesNotTakePlace) {
  TempDir home;
  ProgramOptions options;
  options.arguments = {"--version"};
  options.environment = {"GTPATH=" + home.path()};
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, std::string("kelvrn ") + KELVRN_VERSION + "\n");
  EXPECT_EQ(run.errors, "");
}

TEST(OptionWordsTest, HelpIsUsageWithLineFeedsOnlyAndNoReport) {
  TempDir home;
  ProgramOptions options;
  options.arguments = {"--help"};
  options.environment = {"GTPATH=" + home.path()};
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output.rfind("Usage: kelvrn", 0), 0u) << run.output;
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ(run.output.back(), '\n');
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  // No banner, no report line, no failure screen.
  EXPECT_EQ(run.output.find(testing::screen::kHomePathLabel), std::string::npos);
  EXPECT_EQ(run.output.find(testing::screen::kFailureHeading), std::string::npos);
  // The hand-off file is neither read nor created.
  EXPECT_FALSE(testing::Exists(home.File("kelvrn.dat")));
}

// Anything but a lone option word is the home path: the arguments joined by
// blanks, leading blanks dropped, a to z upper-cased.
TEST(OptionWordsTest, OtherCommandLinesAreTheHomePath) {
  struct Case {
    std::vector<std::string> arguments;
    std::string home_path;
  };
  const Case cases[] = {
      {{"--help", "x"}, "--HELP X"},
      {{"x", "--version"}, "X --VERSION"},
      {{"-h"}, "-H"},
      {{"-v"}, "-V"},
      {{"--HELP"}, "--HELP"},
      {{"--Version"}, "--VERSION"},
      {{"--help "}, "--HELP "},
      {{"--version", ""}, "--VERSION "},
  };
  TempDir cwd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home_path);
    ProgramOptions options;
    options.arguments = c.arguments;
    options.working_directory = cwd.path();
    const ProgramRun run = RunProgram(options);
    const std::string home_path_line =
        testing::ReportLine(testing::screen::kHomePathLabel, c.home_path);
    EXPECT_NE(run.output.find(home_path_line), std::string::npos)
        << "home path '" << c.home_path << "' in:\n"
        << run.output;
    EXPECT_EQ(run.output.find("Usage: kelvrn"), std::string::npos) << c.home_path;
    EXPECT_EQ(run.exit_status, 0) << c.home_path;
  }
}

}  // namespace
}  // namespace kelvrn
