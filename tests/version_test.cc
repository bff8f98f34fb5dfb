// One version everywhere: the project's version (KELVRN_VERSION, which
// --version prints) is the one in the manual page's header and its OPTIONS,
// the newest entry of NEWS, and the first entry of the changelog that the
// package carries.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ReadBytes;
using testing::SourcePath;

const std::string kVersion = KELVRN_VERSION;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The first line of the text that starts with the prefix, or "".
std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) return line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

TEST(OneVersionTest, NewestNewsEntryIsTheProjectVersion) {
  const std::string heading = FirstLine(ReadBytes(SourcePath("NEWS")));
  EXPECT_EQ(heading.rfind("kelvrn " + kVersion + " (", 0), 0u) << heading;
}

TEST(OneVersionTest, ManualPageHeaderAndOptionsNameTheProjectVersion) {
  const std::string page = ReadBytes(std::string(KELVRN_BINARY_DIR) + "/kelvrn.1");
  const std::string header = LineStartingWith(page, ".TH ");
  EXPECT_NE(header.find("\"kelvrn " + kVersion + "\""), std::string::npos) << header;
  // The date is the newest NEWS entry's: "kelvrn 4.0.0 (2026-12-23)".
  const std::string heading = FirstLine(ReadBytes(SourcePath("NEWS")));
  const std::size_t open = heading.find('(');
  ASSERT_NE(open, std::string::npos) << heading;
  const std::string date = heading.substr(open + 1, heading.size() - open - 2);
  EXPECT_EQ(header.rfind(".TH KELVRN 1 " + date + " ", 0), 0u) << header;
  // The --version line the page shows.
  EXPECT_NE(page.find(".RB \\(lq \"kelvrn " + kVersion + "\" \\(rq,"), std::string::npos);
  // No @NAME@ placeholder is left ("$@" in a shell example is no placeholder).
  for (std::size_t at = page.find('@'); at != std::string::npos; at = page.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < page.size() &&
           (std::isupper(static_cast<unsigned char>(page[end])) != 0 || page[end] == '_'))
      ++end;
    EXPECT_FALSE(end > at + 1 && end < page.size() && page[end] == '@')
        << "a placeholder left in the page: " << page.substr(at, end - at + 1);
  }
}

TEST(OneVersionTest, PackageChangelogStartsWithTheProjectVersion) {
  const std::string changelog = ReadBytes(std::string(KELVRN_BINARY_DIR) + "/package/changelog");
  EXPECT_EQ(FirstLine(changelog), "kelvrn (" + kVersion + ") unstable; urgency=medium");
}

}  // namespace
}  // namespace kelvrn
