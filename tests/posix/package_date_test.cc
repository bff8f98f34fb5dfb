// The date of the Debian package when SOURCE_DATE_EPOCH is not set: the
// script that cpack reads first (package/cpack-project.cmake, made by
// cmake/package.cmake) sets it to the newest NEWS entry's date at midnight
// UTC, which CMake computes; here it is computed with the C++ calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ReadBytes;
using testing::SourcePath;

TEST(PackageDateTest, WithoutSourceDateEpochThePackageTakesTheNewestNewsEntrysDate) {
  const std::string news = ReadBytes(SourcePath("NEWS"));
  std::smatch heading;
  ASSERT_TRUE(std::regex_search(
      news, heading, std::regex(R"(^kelvrn [0-9.]+ \(([0-9]{4})-([0-9]{2})-([0-9]{2})\)\n)")))
      << news.substr(0, news.find('\n'));
  const std::chrono::year_month_day date{
      std::chrono::year{std::stoi(heading[1].str())},
      std::chrono::month{static_cast<unsigned>(std::stoi(heading[2].str()))},
      std::chrono::day{static_cast<unsigned>(std::stoi(heading[3].str()))}};
  ASSERT_TRUE(date.ok()) << heading[0].str();
  const long long expected = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::sys_days{date}.time_since_epoch())
                                 .count();

  const std::string script =
      ReadBytes(std::string(KELVRN_BINARY_DIR) + "/package/cpack-project.cmake");
  // Set only when the environment has none (or an empty one).
  std::smatch unset;
  ASSERT_TRUE(std::regex_search(
      script, unset,
      std::regex(
          R"(if\("\$ENV\{SOURCE_DATE_EPOCH\}" STREQUAL ""\)\n +set\(ENV\{SOURCE_DATE_EPOCH\} ([0-9]+)\)\n)")))
      << script;
  EXPECT_EQ(std::stoll(unset[1].str()), expected) << heading[0].str();
}

}  // namespace
}  // namespace kelvrn
