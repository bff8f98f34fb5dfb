// The program's arguments and environment on Windows: taken from their
// UTF-16 forms and converted to code page 437.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/process.h"

namespace kelvrn::platform {
namespace {

TEST(WindowsProgramArguments, TheEnvironmentBlockInCodePage437) {
  // U+00E9 is 82h in code page 437, U+2591 B0h; U+0142 has no byte.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVRN_TEST_\u00e9", L"\u2591 x\u0142"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"kelvrn_test_lower", L"lower"));
  const ProgramArguments arguments(0, nullptr, nullptr);
  SetEnvironmentVariableW(L"KELVRN_TEST_\u00e9", nullptr);
  SetEnvironmentVariableW(L"kelvrn_test_lower", nullptr);
  EXPECT_EQ(EnvironmentValue(arguments.environment(), "KELVRN_TEST_\x82"), "\xB0 x?");
  // The name is matched as it is spelled, not as Windows' own look-up does.
  EXPECT_EQ(EnvironmentValue(arguments.environment(), "KELVRN_TEST_LOWER"), "");
  EXPECT_EQ(EnvironmentValue(arguments.environment(), "kelvrn_test_lower"), "lower");
  // The program's name comes first, as main has it.
  ASSERT_GE(arguments.argc(), 1);
  const std::string name = arguments.argv()[0];
  EXPECT_NE(name.find("windows_process_test"), std::string::npos) << name;
  EXPECT_EQ(arguments.argv()[arguments.argc()], nullptr);
}

}  // namespace
}  // namespace kelvrn::platform
