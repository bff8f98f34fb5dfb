// Scratch directories on Windows, in the system's temporary directory, and
// the tests' names (UTF-8) as the file system takes them.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

namespace {

// The long form ("\\?\C:\...") of a name with a drive, which takes a name
// past MAX_PATH, but only with backslashes; any other name as it is.
std::wstring LongForm(const std::string& name) {
  std::wstring wide = Wide(name);
  const bool drive_absolute =
      wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
  if (!drive_absolute) return wide;
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  return L"\\\\?\\" + wide;
}

// The names in a directory, given in its long form, without "." and "..";
// false when it cannot be listed.
bool NamesIn(const std::wstring& directory, std::vector<std::wstring>& names) {
  names.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// Removes a file, or a directory with everything in it, read-only or not,
// whatever the length of the names below it.
void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(path.c_str());
    return;
  }
  // A link to a directory goes itself; what it names stays.
  std::vector<std::wstring> names;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && NamesIn(path, names)) {
    for (const std::wstring& name : names) RemoveTree(path + L"\\" + name);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

std::filesystem::path FileSystemPath(const std::string& name) {
  return std::filesystem::path(name.size() < 240 ? Wide(name) : LongForm(name));
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::wstring> found;
  if (!NamesIn(LongForm(dir), found)) throw std::runtime_error("cannot list " + dir);
  std::vector<std::string> names;
  for (const std::wstring& name : found) names.push_back(Utf8(name));
  std::sort(names.begin(), names.end());
  return names;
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
  static std::atomic<unsigned> counter = 0;  // tests may make them from threads of their own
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

TempDir::~TempDir() { RemoveTree(LongForm(path_)); }

void SetWrittenSecondsAgo(const std::string& path, long long seconds) {
  const HANDLE file = CreateFileW(FileSystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
  then.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
  const FILETIME written{then.LowPart, then.HighPart};
  const BOOL set = SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!set) throw std::runtime_error("cannot set the times of " + path);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  std::string joined = directory + "\\" + name;
  for (char& c : joined) c = c == '/' ? '\\' : c;
  return joined;
}

}  // namespace kelvrn::testing
