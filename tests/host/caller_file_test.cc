#include "host/caller_file.h"

#include <gtest/gtest.h>

#include "failure/failure.h"

namespace kelvrn {
namespace {

struct SplitCase {
  const char* line;
  const char* caller_name;  // nullptr when the split must fail
  FailureKind failure;
};

// The caller lines of the worked examples, and what the split makes of them.
const SplitCase kSplitCases[] = {
    {"1 JOHN SMITH A B C D 12 34 E", "JOHN SMITH", {}},
    {"1 JOHN  SMITH A B C D 12 34 E", "JOHN  SMITH", {}},    // the space at 8 is passed over
    {"1  JOHN SMITH A B C D 12 34 E", " JOHN SMITH", {}},    // field 2 begins with a space
    {"1 JOHN SMITH A B C D 12 34 E F G", "JOHN SMITH", {}},  // field 10 is "E F G"
    {"1 JOHN SMITH A B C D 12 34 ", "JOHN SMITH", {}},       // field 10 is empty
    {" 1 JOHN SMITH A B C D 12 34 E", "1 JOHN", {}},         // field 1 is empty
    {"1 JOHN SMITH A B C D 12 34", nullptr, FailureKind::kIllegalArgument},
    {"1 JOHN  SMITH A B C D 12 34", nullptr, FailureKind::kIllegalArgument},
    {"JOHN SMITH", nullptr, FailureKind::kIllegalArgument},
    {"JOHNSMITH", nullptr, FailureKind::kIllegalArgument},
    {"", nullptr, FailureKind::kIllegalArgument},
    {"1 JOHN SMITH A B C D 40000 34 E", nullptr, FailureKind::kOverflow},
    {"1 JOHN SMITH A B C D 12 40000 E", nullptr, FailureKind::kOverflow},
    {"1 JOHN SMITH A B C D 2.5% 34 E", nullptr, FailureKind::kTypeMismatch},
    // Fields 8 and 9 that hold no number convert to 0.
    {"1 JOHN SMITH A B C D XX YY E", "JOHN SMITH", {}},
    // Tabs are no separators; they stay in the fields.
    {"1 JOHN\tX SMITH A B C D 1 2 E", "JOHN\tX SMITH", {}},
    // Three spaces in a row: field 2 is the middle one, field 3 starts after it.
    {"1   A B C D 1 2 E F", "  A", {}},
};

TEST(CallerLine, SplitsAsTheSeparatorRuleSays) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.line);
    if (c.caller_name != nullptr) {
      EXPECT_EQ(CallerNameFromLine(c.line), c.caller_name);
      continue;
    }
    try {
      const Text name = CallerNameFromLine(c.line);
      ADD_FAILURE() << "no failure, name '" << name << "'";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.failure) << failure.what();
    }
  }
}

TEST(CallerLine, LineFeedsInsideTheLineBelongToTheFields) {
  // A caller file with LF-only line ends is one long line: the last field
  // takes in the rest of the file.
  EXPECT_EQ(CallerNameFromLine("1 ANNA BERG A B C D 1 2 E\nsecond line here\n"), "ANNA BERG");
}

}  // namespace
}  // namespace kelvrn
