// The option words where the program is handed its arguments one by one:
// an argument that begins with a blank is no option word.
#include <gtest/gtest.h>

#include <string>

#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::RunProgram;
using testing::TempDir;

// An argument that begins with a blank is not the word, although the blank
// is then dropped from the home path. (A platform that hands the program
// the command line as typed, Windows, cannot tell it from a word after two
// blanks, which is the word: the Windows whole runs try that.)
TEST(OptionWordsTest, AWordWithABlankBeforeItInItsArgumentIsTheHomePath) {
  TempDir cwd;
  ProgramOptions options;
  options.arguments = {" --help"};
  options.working_directory = cwd.path();
  const ProgramRun run = RunProgram(options);
  EXPECT_NE(run.output.find(std::string(testing::screen::kHomePathLabel) + "--HELP\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Usage: kelvrn"), std::string::npos);
}

}  // namespace
}  // namespace kelvrn
