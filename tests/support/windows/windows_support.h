// Helpers of the tests that exist on Windows only: the tests' UTF-8 texts
// as the UTF-16 of the system's calls and back, a program started with a
// command line given whole, and a directory that takes no new entry.
#ifndef KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_

#include <string>

#include "support/test_support.h"

namespace kelvrn::testing {

// UTF-8 as UTF-16, and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// RunProgram with the whole command line given (UTF-8): `program` is
// started with exactly `command_line`, its name spelled as the test wants
// it, quoted or not, and whatever follows it as it stands.
// options.arguments must be empty: the command line holds them.
ProgramRun RunCommandLine(const std::string& command_line, const ProgramOptions& options,
                          const std::string& program = ProgramPath());

// While it lives, the directory takes no new entry, and the files in it may
// still be written, cut and flushed: a Windows program creating a file there
// is refused with ERROR_ACCESS_DENIED. Under wine the test program is a
// Linux process, and the directory gets the Linux immutable attribute, which
// binds root too. Where that cannot be had (not under wine, not allowed, a
// file system without the attribute, or the directory still takes a new
// file), reason() says why and the directory is as it was.
class DirectoryWithoutNewEntries {
 public:
  explicit DirectoryWithoutNewEntries(const std::string& directory);
  ~DirectoryWithoutNewEntries();  // the directory takes new entries again
  DirectoryWithoutNewEntries(const DirectoryWithoutNewEntries&) = delete;
  DirectoryWithoutNewEntries& operator=(const DirectoryWithoutNewEntries&) = delete;

  // "" while the directory takes no new entry.
  const std::string& reason() const { return reason_; }

 private:
  long long descriptor_ = -1;  // the directory, open on the Linux side
  int flags_ = 0;              // its attributes before
  std::string reason_;
};

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
