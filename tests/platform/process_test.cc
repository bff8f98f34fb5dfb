#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/process_internal.h"

namespace kelvrn::platform {
namespace {

std::string CommandLineOf(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "kelvrn");
  return CommandLineText(JoinedArguments(static_cast<int>(arguments.size()), arguments.data()));
}

TEST(CommandLineText, BlanksCaseAndJoining) {
  struct Case {
    std::vector<const char*> arguments;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{"  c:\\gt"}, "C:\\GT"},
      {{"   "}, ""},
      {{"", ""}, ""},              // two empty arguments: one blank, dropped
      {{"\tc:\\gt"}, "\tC:\\GT"},  // a tab is not skipped
      {{"c:\\gt  "}, "C:\\GT  "},  // trailing blanks stay
      {{"/home/my", "board"}, "/HOME/MY BOARD"},
      {{"caf\xc3\xa9\x84z"}, "CAF\xc3\xa9\x84Z"},  // only a-z change
      // The command line ends before its first carriage return.
      {{"/bbs\r"}, "/BBS"},
      {{"my", "bbs\r"}, "MY BBS"},
      {{"\r"}, ""},
      {{"  \r/bbs"}, ""},
      {{"/a\r", "b\r"}, "/A"},
      {{"/a \r\n"}, "/A "},  // the blank before it stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineOf(c.arguments), c.text);
  }
}

// A command line that the platform hands on as typed (Windows): the same
// rules on the text itself, which may hold what no argument can.
TEST(CommandLineText, OfATextAsTyped) {
  struct Case {
    std::string_view command_line;
    std::string text;
  };
  const Case cases[] = {
      {" c:\\gt ", "C:\\GT "},
      {"\t c:\\gt", "\t C:\\GT"},
      {"  \"c:\\my  gt\"\t", "\"C:\\MY  GT\"\t"},
      {std::string_view(" /a\0/b", 6), "/A"},  // a NUL ends it, as a carriage return does
      {std::string_view("\0/b", 3), ""},
      {" /a\r\0", "/A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineText(c.command_line), c.text);
  }
}

TEST(EnvironmentValue, ExactNameFollowedByEquals) {
  const char* environment[] = {"gtpath=/lower",   "GTPATHS=/longer", "GTPAT=/shorter",
                               "GTPATH= c:\\gt ", "GTPATH=/second",  nullptr};
  EXPECT_EQ(EnvironmentValue(environment, "GTPATH"), " c:\\gt ");
  const char* empty[] = {"GTPATH=", nullptr};
  EXPECT_EQ(EnvironmentValue(empty, "GTPATH"), "");
  const char* none[] = {"HOME=/root", nullptr};
  EXPECT_EQ(EnvironmentValue(none, "GTPATH"), "");
  EXPECT_EQ(EnvironmentValue(nullptr, "GTPATH"), "");
}

}  // namespace
}  // namespace kelvrn::platform
