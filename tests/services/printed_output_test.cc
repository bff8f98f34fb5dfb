// Print statements: the printed form of an integer, the bytes that reach a
// redirected standard output, and statements routed to a file channel,
// which go back to the console when they end or fail.
#include "services/printed_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "failure/failure.h"
#include "services/text_files.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Runs the body between StartConsole and EndConsole with standard output on
// a file, and returns what reached it.
std::string ConsoleOutput(const std::function<void()>& body) {
  return testing::CaptureStandardOutput([&] {
    StartConsole();
    body();
    EndConsole();
  });
}

TEST(PrintedInteger, Forms) {
  struct Case {
    std::int32_t value;
    const char* form;
  };
  const Case cases[] = {
      {0, " 0 "},
      {5, " 5 "},
      {12345, " 12345 "},
      {-3, "-3 "},
      {32767, " 32767 "},
      {-32768, "-32768 "},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647 "},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648 "},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintedInteger(c.value), c.form) << c.value;
}

TEST(RedirectedStatements, WorkedExamples) {
  const std::string label33 = testing::screen::kRecordNumberLabel;
  const std::string label34 = testing::screen::kHomePathLabel;
  const std::string output = ConsoleOutput([&] {
    PrintText(label33);
    PrintIntegerLine(0);
    PrintText(label34);
    PrintLine(std::string(50, 't'));
    PrintText(label34);
    PrintLine(std::string(46, 'f'));
    PrintIntegerLine(-32768);
    PrintLine(std::string(200, 'l'));  // longer than a line: never broken
    PrintLine("");
  });
  EXPECT_EQ(output, label33 + " 0 \r\n" + label34 + "\r\n" + std::string(50, 't') + "\r\n" +
                        label34 + std::string(46, 'f') + "\r\n-32768 \r\n" + std::string(200, 'l') +
                        "\r\n\r\n");
}

TEST(RedirectedStatements, ControlBytesOfATextAndTheFailureScreen) {
  const std::string output = ConsoleOutput([] {
    PrintLine(std::string("A\nB\0C\rD", 7));
    SetTextColour(27, 0);
    ClearScreen();
    SoundBell();
    PrintLine(testing::screen::kFailureHeading);
    SetTextColour(7);
    PrintLine(testing::screen::kNotSetAnywhere);  // 80 bytes: one line, no blank one after it
  });
  // Colours and clearing act on the display only; the bell's byte is kept.
  EXPECT_EQ(output, "A\r\nBC\r\nD\r\n\a" + std::string(testing::screen::kFailureHeading) + "\r\n" +
                        testing::screen::kNotSetAnywhere + "\r\n");
}

// A file channel whose every write fails, as a full disk does.
void RefuseBytes(int /*channel*/, std::string_view /*bytes*/) {
  throw Failure(FailureKind::kDiskFull);
}

TEST(RoutedStatements, AFailureSendsTheStatementBackToTheConsole) {
  const std::string output = ConsoleOutput([] {
    RouteStatement(9, &RefuseBytes);
    try {
      PrintLine("lost");
    } catch (const Failure&) {
      PrintLine("after a failed line");
    }
    RouteStatement(9, &RefuseBytes);
    try {
      PrintText("lost");
    } catch (const Failure&) {
      PrintLine("after a failed text");
    }
    RouteStatement(9, &RefuseBytes);
    CancelRouting();
    PrintLine("after cancelling");
  });
  EXPECT_EQ(output, "after a failed line\r\nafter a failed text\r\nafter cancelling\r\n");
}

TEST(RoutedStatements, BytesReachTheFileUnchanged) {
  TempDir dir;
  const std::string long_line(700, 'x');
  const std::string output = ConsoleOutput([&] {
    OpenFile(dir.path() + "\\out.txt", 1, kDefaultRecordLength, OpenMode::kWrite);
    SelectOutput(1);
    PrintIntegerLine(5);
    SelectOutput(1);
    PrintLine("ABC");
    SelectOutput(1);
    PrintLine("");
    PrintLine("on the console");  // the statement above ended the routing
    SelectOutput(1);
    PrintText("a\tb\nc");
    PrintLine(long_line);
    CloseFile(1);
  });
  EXPECT_EQ(output, "on the console\r\n");
  EXPECT_EQ(ReadBytes(dir.File("out.txt")), " 5 \r\nABC\r\n\r\na\tb\nc" + long_line + "\r\n");
}

}  // namespace
}  // namespace kelvrn
