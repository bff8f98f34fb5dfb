// A directory that takes no new entry, made under wine with the Linux
// immutable attribute: the test program is a Linux process there, so it
// opens the directory and sets the attribute with Linux's own calls, which
// Windows has no counterpart for and wine passes on.
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/windows/windows_support.h"

namespace kelvrn::testing {
namespace {

// The calls of x86-64 Linux used here, with their numbers and arguments.
constexpr long long kLinuxOpen = 2;
constexpr long long kLinuxClose = 3;
constexpr long long kLinuxIoctl = 16;
constexpr long long kOpenDirectoryForReading = 0x10000 | 0x80000;  // O_DIRECTORY | O_CLOEXEC
constexpr long long kGetAttributes = 0x80086601;                   // FS_IOC_GETFLAGS
constexpr long long kSetAttributes = 0x40086602;                   // FS_IOC_SETFLAGS
constexpr int kImmutable = 0x10;                                   // FS_IMMUTABLE_FL

// A Linux system call: its result, or minus the error number.
long long LinuxCall(long long number, long long first, long long second, long long third) {
  long long result = 0;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(first), "S"(second), "d"(third)
               : "rcx", "r11", "memory");
  return result;
}

// The Linux name of a Windows path, as wine maps it; empty when this is not
// wine.
std::string LinuxNameOf(const std::string& path) {
  using UnixFileName = char*(CDECL*)(LPCWSTR);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto unix_file_name = reinterpret_cast<UnixFileName>(
      kernel32 == nullptr
          ? nullptr
          : reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (unix_file_name == nullptr) return std::string();
  char* name = unix_file_name(std::filesystem::path(path).c_str());
  if (name == nullptr) return std::string();
  std::string linux_name(name);
  HeapFree(GetProcessHeap(), 0, name);
  return linux_name;
}

// Whether a new file can be made in the directory now (it is removed again).
bool TakesANewFile(const std::string& directory, DWORD& error) {
  const std::wstring probe = (std::filesystem::path(directory) / L"new-entry-probe").wstring();
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  CloseHandle(file);
  return true;
}

}  // namespace

DirectoryWithoutNewEntries::DirectoryWithoutNewEntries(const std::string& directory) {
  const std::string linux_name = LinuxNameOf(directory);
  if (linux_name.empty()) {
    reason_ = "not under wine: a directory that takes no new entry is made on its Linux side";
    return;
  }
  descriptor_ = LinuxCall(kLinuxOpen, reinterpret_cast<long long>(linux_name.c_str()),
                          kOpenDirectoryForReading, 0);
  if (descriptor_ < 0) {
    reason_ = "cannot open " + linux_name + " on the Linux side";
    return;
  }
  const long long got =
      LinuxCall(kLinuxIoctl, descriptor_, kGetAttributes, reinterpret_cast<long long>(&flags_));
  int immutable = flags_ | kImmutable;
  const long long set = got < 0 ? got
                                : LinuxCall(kLinuxIoctl, descriptor_, kSetAttributes,
                                            reinterpret_cast<long long>(&immutable));
  if (set < 0) {
    reason_ = "cannot give " + linux_name + " the Linux immutable attribute (error " +
              std::to_string(-set) + "): that needs root and a file system that has it";
    LinuxCall(kLinuxClose, descriptor_, 0, 0);
    descriptor_ = -1;
    return;
  }
  DWORD error = 0;
  if (TakesANewFile(directory, error)) {
    reason_ = linux_name + " takes new files although it is immutable";
  } else if (error != ERROR_ACCESS_DENIED) {
    reason_ = "a new file in " + linux_name + " is refused with error " + std::to_string(error) +
              ", not access denied";
  }
}

DirectoryWithoutNewEntries::~DirectoryWithoutNewEntries() {
  if (descriptor_ < 0) return;
  LinuxCall(kLinuxIoctl, descriptor_, kSetAttributes, reinterpret_cast<long long>(&flags_));
  LinuxCall(kLinuxClose, descriptor_, 0, 0);
}

}  // namespace kelvrn::testing
