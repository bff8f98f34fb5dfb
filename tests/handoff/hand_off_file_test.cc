#include "handoff/hand_off_file.h"

#include <gtest/gtest.h>

#include "failure/failure.h"
#include "services/text_files.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(HandOffFile, WritesTheEightLinesByteForByte) {
  TempDir dir;
  RunState state;
  state.home_path = dir.path();
  state.data_path = "C:\\BBS";
  state.caller_name = "Mary Jones";
  state.record_index = 12;
  state.wf = 1;
  state.du = 0;
  state.hf = 25;
  state.of = -2;
  state.fg = 7;
  WriteBytes(dir.File("kelvrn.dat"), std::string(1000, 'o'));  // replaced entirely
  WriteHandOff(state);
  EXPECT_EQ(state.step_code, StepCode::kNoOpenUnderWay);
  const std::string expected =
      "\x4D\x61\x72\x79\x20\x4A\x6F\x6E\x65\x73\x0D\x0A"  // Mary Jones
      "\x20\x31\x32\x20\x0D\x0A"                          //  12
      "\x43\x3A\x5C\x42\x42\x53\x0D\x0A"                  // C:\BBS
      "\x20\x31\x20\x0D\x0A"                              //  1
      "\x20\x30\x20\x0D\x0A"                              //  0
      "\x20\x32\x35\x20\x0D\x0A"                          //  25
      "\x2D\x32\x20\x0D\x0A"                              // -2
      "\x20\x37\x20\x0D\x0A";                             //  7
  ASSERT_EQ(expected.size(), 52u);
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), expected);

  // Lines longer than a block go out whole, and so do the extreme values.
  state.caller_name = std::string(700, 'N');
  state.record_index = 40000;
  state.wf = -32768;
  WriteHandOff(state);
  EXPECT_EQ(
      ReadBytes(dir.File("kelvrn.dat")),
      std::string(700, 'N') + "\r\n 40000 \r\nC:\\BBS\r\n-32768 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n");
}

TEST(HandOffFile, ThePreviousCallerIsTheWholeFirstLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"ANNA BERG\r\n 2 \r\n", "ANNA BERG"},
      {"  ANNA BERG  \r\n", "  ANNA BERG  "},
      {"\r\nANNA BERG\r\n", ""},
      {"ANNA\nBERG\n", "ANNA\nBERG\n"},  // line feeds alone end no line
      {"ANNA BERG", "ANNA BERG"},
  };
  for (const auto& [bytes, previous_caller] : cases) {
    TempDir dir;
    WriteBytes(dir.File("kelvrn.dat"), bytes);
    RunState state;
    state.home_path = dir.path();
    ReadPreviousCaller(state);
    EXPECT_EQ(state.previous_caller, previous_caller);
    EXPECT_EQ(state.step_code, StepCode::kNoOpenUnderWay);
  }
}

TEST(HandOffFile, ReadingFailures) {
  // No file: the open fails while step code 6 stands, and no channel stays open.
  TempDir dir;
  RunState state;
  state.home_path = dir.path();
  EXPECT_THROW(ReadPreviousCaller(state), Failure);
  EXPECT_EQ(state.step_code, StepCode::kOpeningHandOffForReading);
  EXPECT_FALSE(testing::Exists(dir.File("kelvrn.dat")));

  // An empty file, or one that begins with 1Ah: no line, after the open.
  for (const std::string& bytes : {std::string(), std::string("\x1A"
                                                              "ANNA\r\n")}) {
    WriteBytes(dir.File("kelvrn.dat"), bytes);
    state.step_code = StepCode::kNoOpenUnderWay;
    try {
      ReadPreviousCaller(state);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kInputPastEndOfFile);
    }
    EXPECT_EQ(state.step_code, StepCode::kNoOpenUnderWay);
    CloseAllFiles();  // the end of the run closes the channel left open
  }
}

}  // namespace
}  // namespace kelvrn
