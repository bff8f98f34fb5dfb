#include "services/text_values.h"

#include <gtest/gtest.h>

#include <functional>

#include "failure/failure.h"

namespace kelvrn {
namespace {

void ExpectIllegalArgument(const std::function<void()>& operation) {
  try {
    operation();
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIllegalArgument);
  }
}

TEST(TextValues, LengthAndJoinAtTheLimit) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength("Anna Berg"), 9);
  EXPECT_EQ(TextLength(Text("A\0B", 3)), 3);
  const Text long_text(32760, 'x');
  EXPECT_EQ(TextLength(JoinText(long_text, "1234567")), 32767);
  ExpectIllegalArgument([&] { JoinText(long_text, "12345678"); });
  EXPECT_EQ(JoinText("", ""), "");
  EXPECT_EQ(JoinText("C:\\GT", "\\gt.cnf"), "C:\\GT\\gt.cnf");
}

TEST(TextValues, SameTextIsByteForByte) {
  EXPECT_TRUE(SameText("WF", "WF"));
  EXPECT_FALSE(SameText("wf", "WF"));
  EXPECT_FALSE(SameText("WF ", "WF"));
  EXPECT_FALSE(SameText(Text("WF\0", 3), "WF"));
  EXPECT_TRUE(SameText("", ""));
}

TEST(TextValues, FindText) {
  struct Case {
    int start;
    Text text;
    Text pattern;
    int expected;
  };
  const Case cases[] = {
      {1, "ANNA BERG", " ", 5}, {6, "ANNA BERG", " ", 0}, {2, "1,2,3", ",", 2},
      {3, "1,2,3", ",", 4},     {1, "", " ", 0},          {3, "ABC", "", 3},
      {4, "ABC", "", 0},        {1, "", "", 0},           {2, "ABC", "BCD", 0},
      {9, "ABC", "C", 0},       {3, "ABC", "C", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.start, c.text, c.pattern), c.expected)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
  ExpectIllegalArgument([] { FindText(0, "ABC", "B"); });
  ExpectIllegalArgument([] { FindText(-3, "", ""); });
}

TEST(TextValues, LeftAndMid) {
  EXPECT_EQ(LeftText("WF 25", 2), "WF");
  EXPECT_EQ(LeftText("W", 2), "W");
  EXPECT_EQ(LeftText("ABC", 0), "");
  ExpectIllegalArgument([] { LeftText("ABC", -1); });

  struct Case {
    Text text;
    int start;
    int length;
    Text expected;
  };
  const Case cases[] = {
      {"WF 25", 4, kMaxTextLength, "25"},
      {"WF", 4, kMaxTextLength, ""},
      {"ABCDE", 2, 3, "BCD"},
      {"ABC", 3, 5, "C"},
      {"ABC", 4, 1, ""},
      {"", 1, 5, ""},
      {"ABCDE", 2, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MidText(c.text, c.start, c.length), c.expected)
        << "'" << c.text << "' " << c.start << " " << c.length;
  }
  ExpectIllegalArgument([] { MidText("ABCDE", 2, -1); });
  ExpectIllegalArgument([] { MidText("ABCDE", 0, 1); });
  ExpectIllegalArgument([] { MidText("", 0, -18); });
}

}  // namespace
}  // namespace kelvrn
