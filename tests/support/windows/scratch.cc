// Scratch directories on Windows, in the system's temporary directory, and
// the tests' names (UTF-8) as the file system takes them.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn::testing {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::filesystem::path FileSystemPath(const std::string& name) {
  std::wstring wide = Wide(name);
  // The long form takes a name past MAX_PATH, but only with backslashes.
  const bool drive_absolute =
      wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
  if (wide.size() < 240 || !drive_absolute) return wide;
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  return L"\\\\?\\" + wide;
}

std::string ScratchParent() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary directory");
  std::wstring parent(base, length);
  while (parent.size() > 3 && parent.back() == L'\\') parent.pop_back();
  return Utf8(parent);
}

TempDir::TempDir(const std::string& parent) {
  // Names in lower case only, as on every platform (see the POSIX helper).
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = parent + "\\kelvrn-test-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(counter++);
    if (CreateDirectoryW(FileSystemPath(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a scratch directory in " + parent);
}

TempDir::~TempDir() {
  std::error_code ignored;
  const std::filesystem::path top = FileSystemPath(path_);
  // Read-only files cannot be removed on Windows: make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(top, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(top, ignored);
}

std::string TempDir::File(const std::string& name) const {
  std::string joined = path_ + "\\" + name;
  for (char& c : joined) c = c == '/' ? '\\' : c;
  return joined;
}

}  // namespace kelvrn::testing
