// The program's arguments and environment on Windows: taken from their
// UTF-16 forms and converted to code page 437.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/terminal_internal.h"
#include "platform/windows/command_line.h"

namespace kelvrn::platform {
namespace {

TEST(WindowsProgramArguments, TheEnvironmentBlockInCodePage437) {
  // U+00E9 is 82h in code page 437, U+2591 B0h; U+0142 has no byte.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVRN_TEST_\u00e9", L"\u2591 x\u0142"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"kelvrn_test_lower", L"lower"));
  const ProgramArguments arguments(0, nullptr);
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

// The program's name ends where the C runtime ends it; everything after it
// is the command line's own, the separator included.
TEST(WindowsCommandLine, TheTextAfterTheProgramsName) {
  struct Case {
    const wchar_t* command_line;
    const wchar_t* after;
  };
  const Case cases[] = {
      {L"kelvrn.exe C:\\GT ", L" C:\\GT "},
      {L"kelvrn.exe\tC:\\GT", L"\tC:\\GT"},  // the tab stays the text's first character
      {L"kelvrn.exe \t C:\\GT", L" \t C:\\GT"},
      {L"kelvrn.exe  \"C:\\my  gt\" x", L"  \"C:\\my  gt\" x"},
      {L"\"C:\\my progs\\kelvrn.exe\" C:\\GT", L" C:\\GT"},  // a quoted name holds blanks
      {L"\"C:\\kelvrn.exe\"C:\\GT", L"C:\\GT"},              // the closing quote ends it
      {L"\"a\"b\" c", L"b\" c"},
      {L"\"C:\\my progs\\kelvrn.exe", L""},  // no closing quote: all name
      {L"C:\\my\"progs\" x", L" x"},         // a quote inside an unquoted name
      {L"kelvrn.exe", L""},
      {L"kelvrn.exe ", L" "},
      {L" kelvrn.exe x", L" kelvrn.exe x"},  // an empty name
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(TextAfterProgramName(c.command_line)), std::wstring(c.after))
        << c.command_line;
  }
}

// The glyphs as bytes of a Windows code page, for output that goes out as
// bytes: each glyph the page has, else the look-alike.
TEST(WindowsGlyphTable, TheGlyphsInACodePage) {
  const GlyphTable cp437 = MakeGlyphTable("CP437");
  EXPECT_EQ(cp437[0xC9], "\xC9");  // box drawing, the same byte
  // A single byte of 80h-9Fh is never a form (a control byte on many
  // terminals): e-acute is its look-alike.
  EXPECT_EQ(cp437[0x82], "e");
  const GlyphTable cp1252 = MakeGlyphTable("CP1252");
  EXPECT_EQ(cp1252[0x82], "\xE9");  // e-acute in that page
  EXPECT_EQ(cp1252[0xC9], "+");     // no box drawing there: the look-alike
  EXPECT_EQ(cp1252[0x41], "A");
  EXPECT_EQ(MakeGlyphTable("UTF-8")[0xC9], "\xE2\x95\x94");
  const std::string codeset = LocaleCodeset();
  EXPECT_TRUE(codeset == "UTF-8" || codeset.rfind("CP", 0) == 0) << codeset;
}

}  // namespace
}  // namespace kelvrn::platform
