#include "host/configuration_file.h"

#include <gtest/gtest.h>

#include "failure/failure.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

struct LineCase {
  const char* line;
  std::int16_t RunState::*setting;  // nullptr: no integer setting changes
  std::int16_t value;
};

TEST(ConfigurationLine, IntegerKeys) {
  const LineCase cases[] = {
      {"WF 10", &RunState::wf, 10},
      {"WF=10", &RunState::wf, 10},
      {"WF10", &RunState::wf, 0},
      {"WF123", &RunState::wf, 23},
      {"WF", &RunState::wf, 0},
      {"WF -5", &RunState::wf, -5},
      {"WF 2.5", &RunState::wf, 2},
      {"WF 3.5", &RunState::wf, 4},
      {"WF 10 minutes", &RunState::wf, 10},
      {"FG 7", &RunState::fg, 7},
      {"DU &HFFFF", &RunState::du, -1},
      {"HF 25", &RunState::hf, 25},
      {"OF -2", &RunState::of, -2},
      {"wf 10", nullptr, 0},
      {" WF 10", nullptr, 0},
      {"L", nullptr, 0},
      {"", nullptr, 0},
      {"XX 5", nullptr, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    RunState state;
    state.wf = state.du = state.hf = state.of = state.fg = 99;
    ApplyConfigurationLine(c.line, state);
    for (auto setting :
         {&RunState::wf, &RunState::du, &RunState::hf, &RunState::of, &RunState::fg}) {
      EXPECT_EQ(state.*setting, setting == c.setting ? c.value : 99);
    }
    EXPECT_EQ(state.lan_path, "");
  }
}

TEST(ConfigurationLine, LanPathIsTakenUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"LR C:\\LAN", "C:\\LAN"},
      {"LR", ""},
      {"LR  C:\\LAN ", " C:\\LAN "},
      {"LRC:\\LAN", ":\\LAN"},
      {"LR X", "X"},
      // Keys are upper case only: these lines are not the LAN path.
      {"lr F:\\X", "old"},
      {"Lr F:\\X", "old"},
      {"lR F:\\X", "old"},
  };
  for (const auto& [line, lan_path] : cases) {
    RunState state;
    state.lan_path = "old";
    ApplyConfigurationLine(line, state);
    EXPECT_EQ(state.lan_path, lan_path) << line;
  }
}

TEST(ConfigurationLine, LaterLinesReplaceEarlierOnes) {
  RunState state;
  ApplyConfigurationLine("WF 10", state);
  ApplyConfigurationLine("WF", state);
  ApplyConfigurationLine("LR F:\\LAN", state);
  ApplyConfigurationLine("LR", state);
  EXPECT_EQ(state.wf, 0);
  EXPECT_EQ(state.lan_path, "");
}

TEST(ReadConfiguration, KeysInOtherLetterCasesAreOtherLines) {
  // Neither the "lr" and "Lr" lines after the LAN path line nor the "wf"
  // line replaces a value.
  testing::TempDir dir;
  testing::WriteBytes(dir.File("gt.cnf"),
                      "WF 10\r\nLR C:\\LAN\r\nlr F:\\X\r\nwf 99\r\nLr G:\\Y\r\nFG 7");
  RunState state;
  state.data_path = dir.path();
  ReadConfiguration(state);
  EXPECT_EQ(state.step_code, StepCode::kNoOpenUnderWay);
  EXPECT_EQ(state.lan_path, "C:\\LAN");
  EXPECT_EQ(state.wf, 10);
  EXPECT_EQ(state.fg, 7);  // the last line has no line end
}

TEST(ConfigurationLine, ValuesThatDoNotConvertFail) {
  const std::pair<const char*, FailureKind> cases[] = {
      {"WF 40000", FailureKind::kOverflow},
      {"FG 1E400", FailureKind::kOverflow},
      {"OF 2.5%", FailureKind::kTypeMismatch},
  };
  for (const auto& [line, kind] : cases) {
    RunState state;
    state.wf = 3;
    try {
      ApplyConfigurationLine(line, state);
      ADD_FAILURE() << line << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), kind) << line;
    }
    EXPECT_EQ(state.wf, 3) << line << ": a failed value keeps the setting as it was";
  }
}

}  // namespace
}  // namespace kelvrn
