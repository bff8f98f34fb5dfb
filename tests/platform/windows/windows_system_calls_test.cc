// The Windows system-call table inside the test process: a call that the
// hook fails returns what the call returns when it fails, with the code as
// the last error, and never reaches the system; and the refusals that the
// layer must not pass over: a new file that cannot be marked to go with its
// handle, or unmarked before its move, a standard handle that cannot be
// had, the process's environment and arguments that cannot be had.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/text_conversion.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

using testing::DirectoryEntries;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using windows::SystemCall;
using windows::SystemCalls;

class WindowsSystemCalls : public ::testing::Test {
 protected:
  void SetUp() override { windows::ResetSystemCalls(); }
  void TearDown() override { windows::ResetSystemCalls(); }
};

// Fails the `nth` call (from 0) of `which` with `error`; every other call
// runs. The calls of each kind are counted in `seen`.
SystemCall failed_call = SystemCall::kCount;
int failed_nth = 0;
DWORD failed_error = 0;
int seen = 0;
DWORD FailNth(SystemCall call, long) {
  if (call != failed_call) return 0;
  return seen++ == failed_nth ? failed_error : 0;
}
void Fail(SystemCall call, DWORD error, int nth = 0) {
  failed_call = call;
  failed_error = error;
  failed_nth = nth;
  seen = 0;
  SystemCalls().hook = FailNth;
}

// This system's form of a Windows path: "C:\x\y" is "/C:/x/y".
std::string SystemForm(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return "/" + path;
}

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

TEST_F(WindowsSystemCalls, AFailedCallReturnsItsFailureWithTheCodeAndDoesNothing) {
  TempDir dir;
  WriteBytes(dir.File("old"), "kept");
  const std::wstring made = Wide(dir.File("made"));
  const std::wstring old = Wide(dir.File("old"));
  // Each call returns its own failure value; the last error is the code.
  struct Case {
    SystemCall call;
    std::function<bool()> failed;  // true when the call returned its failure value
  };
  const Case cases[] = {
      {SystemCall::kCreateFileW,
       [&] {
         return windows::SysCreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr) == INVALID_HANDLE_VALUE;
       }},
      {SystemCall::kDeleteFileW, [&] { return windows::SysDeleteFileW(old.c_str()) == FALSE; }},
      {SystemCall::kMoveFileExW,
       [&] { return windows::SysMoveFileExW(old.c_str(), made.c_str(), 0) == FALSE; }},
      {SystemCall::kGetFileAttributesW,
       [&] { return windows::SysGetFileAttributesW(old.c_str()) == INVALID_FILE_ATTRIBUTES; }},
      {SystemCall::kGetFullPathNameW,
       [&] { return windows::SysGetFullPathNameW(old.c_str(), 0, nullptr, nullptr) == 0; }},
      {SystemCall::kGetCurrentDirectoryW,
       [&] { return windows::SysGetCurrentDirectoryW(0, nullptr) == 0; }},
      {SystemCall::kGetStdHandle,
       [&] { return windows::SysGetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE; }},
      {SystemCall::kGetFileType,
       [&] {
         return windows::SysGetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
       }},
      {SystemCall::kGetConsoleOutputCP, [&] { return windows::SysGetConsoleOutputCP() == 0; }},
      {SystemCall::kGetEnvironmentStringsW,
       [&] { return windows::SysGetEnvironmentStringsW() == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(windows::SystemCallName(c.call));
    Fail(c.call, ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(NO_ERROR);
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(seen, 1);
  }
  SystemCalls().hook = nullptr;
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"old"});
  EXPECT_EQ(ReadBytes(dir.File("old")), "kept");
}

TEST_F(WindowsSystemCalls, TheHookCountsEveryCallFromTheReset) {
  static std::vector<long> indexes;
  indexes.clear();
  SystemCalls().hook = [](SystemCall, long index) -> DWORD {
    indexes.push_back(index);
    return 0;
  };
  TempDir dir;
  const std::wstring name = Wide(dir.path());
  windows::SysGetFileAttributesW(name.c_str());
  windows::SysGetFileAttributesW(name.c_str());
  windows::SysGetStdHandle(STD_OUTPUT_HANDLE);
  EXPECT_EQ(indexes, (std::vector<long>{0, 1, 2}));
  windows::ResetSystemCalls();
  EXPECT_TRUE(SystemCalls().hook == nullptr);
}

FailureKind KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.kind();
  }
  ADD_FAILURE() << "no failure";
  return FailureKind::kIllegalArgument;
}

void Replace(const std::string& path, const std::string& bytes) {
  Replacement replacement = BeginReplacement(path);
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CommitReplacement(replacement);
}

// The new file is marked to go with its handle when it is made, and
// unmarked just before its move. A mark that is refused keeps no new file
// (it would outlast a run ended meanwhile); an unmark that is refused moves
// nothing (moved still marked, the new file would go from under the old
// file's name when its handle closes). The old file stays as it was.
TEST_F(WindowsSystemCalls, ANewFileIsKeptAndMovedOnlyWithItsMarkRight) {
  for (const int nth : {0, 1}) {
    SCOPED_TRACE(nth == 0 ? "the mark refused" : "the unmark refused");
    TempDir dir;
    WriteBytes(dir.File("kelvrn.dat"), "OLD\r\n");
    Fail(SystemCall::kSetFileInformationByHandle, ERROR_ACCESS_DENIED, nth);
    EXPECT_EQ(KindOf([&] { Replace(SystemForm(dir.File("kelvrn.dat")), "NEW\r\n"); }),
              FailureKind::kPathFileAccessError);
    EXPECT_EQ(seen, nth + 1);
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), "OLD\r\n");
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"kelvrn.dat"});
  }
}

// A refused look at an open file's type is that refusal, with its code.
TEST_F(WindowsSystemCalls, ARefusedFileTypeNamesItsCode) {
  TempDir dir;
  WriteBytes(dir.File("gtuser.bbs"), "1 A B\r\n");
  Fail(SystemCall::kGetFileType, ERROR_NOT_ENOUGH_MEMORY);
  try {
    OpenRegularFile(SystemForm(dir.File("gtuser.bbs")), MissingFile::kFail,
                    FileRequest::kOpenForReading);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kOutOfMemory);
    EXPECT_EQ(failure.call(), std::string_view("GetFileType"));
    EXPECT_EQ(failure.system_error(), static_cast<unsigned long>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

// Standard output that cannot be had is told in the system's words for
// the refusal; a process without the handle, as a missing handle.
TEST_F(WindowsSystemCalls, AStandardHandleThatCannotBeHadIsToldInTheSystemsWords) {
  Fail(SystemCall::kGetStdHandle, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(WriteStandardOutput("x"), SystemMessage(ERROR_NOT_ENOUGH_MEMORY));
  SystemCalls().hook = nullptr;
  SystemCalls().get_std_handle = [](DWORD) -> HANDLE { return nullptr; };
  EXPECT_EQ(WriteStandardOutput("x"), SystemMessage(ERROR_INVALID_HANDLE));
}

// Without the environment block the run has no environment (no GTPATH);
// without the runtime's split it has no arguments (no option word), and
// the command line's own text all the same.
TEST_F(WindowsSystemCalls, TheEnvironmentAndTheArgumentsThatCannotBeHad) {
  const ProgramArguments whole(0, nullptr);
  ASSERT_GT(whole.argc(), 0);
  ASSERT_NE(whole.environment()[0], nullptr);

  Fail(SystemCall::kGetEnvironmentStringsW, ERROR_NOT_ENOUGH_MEMORY);
  const ProgramArguments no_environment(0, nullptr);
  EXPECT_EQ(no_environment.environment()[0], nullptr);
  EXPECT_EQ(no_environment.argc(), whole.argc());

  Fail(SystemCall::kGetMainArgs, ERROR_NOT_ENOUGH_MEMORY);
  const ProgramArguments no_arguments(0, nullptr);
  EXPECT_EQ(no_arguments.argc(), 0);
  EXPECT_EQ(no_arguments.argv()[0], nullptr);
  EXPECT_EQ(no_arguments.command_line(), whole.command_line());
  EXPECT_NE(no_arguments.environment()[0], nullptr);
}

}  // namespace
}  // namespace kelvrn::platform
