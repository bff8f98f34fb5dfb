// The last-resort line on standard error: the start as it always was, then
// what the operating system refused, in a form that holds on every system.
#include "run/last_resort_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/system_errors.h"

namespace kelvrn {
namespace {

std::string written;
void Collect(std::string_view bytes) { written += bytes; }

std::string LineOf(const Failure& failure, std::string_view when) {
  written.clear();
  WriteLastResortLine(failure, when, Collect);
  return written;
}

// The system's words for `error`, as the line gives them.
std::string Words(unsigned long error) {
  char buffer[256];
  return std::string(platform::DescribeSystemError(error, buffer, sizeof(buffer)));
}

TEST(LastResortLine, NamesTheCallTheFileAndTheSystemsError) {
  constexpr unsigned long kError = 28;
  const std::string words = Words(kError);
  ASSERT_NE(words.find("28"), std::string::npos) << words;
  struct Case {
    Failure failure;
    const char* when;
    std::string line;
  };
  const Case cases[] = {
      {Failure(FailureKind::kOutOfMemory), "", "kelvrn: out of memory\n"},
      {Failure(FailureKind::kIllegalArgument), " while reporting a failure",
       "kelvrn: illegal argument while reporting a failure\n"},
      {Failure(FailureKind::kDiskFull, kError, "write", "/home/bbs/KELVRN.DAT"), "",
       "kelvrn: disk full: write /home/bbs/KELVRN.DAT: " + words + "\n"},
      {Failure(FailureKind::kPathNotFound, kError, "getcwd", ""), " while reporting a failure",
       "kelvrn: path not found while reporting a failure: getcwd: " + words + "\n"},
      // A write that took no byte: the system gave no error number.
      {Failure(FailureKind::kDiskFull, 0, "write", "C:\\GT\\kelvrn.dat"), "",
       "kelvrn: disk full: write C:\\GT\\kelvrn.dat\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineOf(c.failure, c.when), c.line);
}

TEST(LastResortLine, TheSystemsWordsAreCutToTheirBuffer) {
  char buffer[8];
  const std::string_view cut = platform::DescribeSystemError(28, buffer, sizeof(buffer));
  EXPECT_EQ(cut, Words(28).substr(0, 7));
}

}  // namespace
}  // namespace kelvrn
