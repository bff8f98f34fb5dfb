#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>

namespace kelvrn::platform::posix {
namespace {

// The C library's calls, in the table's shapes (open, fcntl and ioctl take
// variable arguments there).
int RealOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int RealOpenAt(int directory, const char* path, int flags, mode_t mode) {
  return openat(directory, path, flags, mode);
}
int RealFcntl(int fd, int command, int argument) { return fcntl(fd, command, argument); }
int RealIoctl(int fd, unsigned long request, void* argument) {
  return ioctl(fd, request, argument);
}
// (std::setlocale and the system's sigaction share their names with other
// things: the table takes them by these.)
char* RealSetlocale(int category, const char* locale) { return std::setlocale(category, locale); }
int RealSigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
  return sigaction(signal_number, action, old);
}

constexpr SystemCallTable kRealCalls = {
    RealOpen, RealOpenAt, close,     read,       pread,         write,         pwrite,
    fstat,    lstat,      RealFcntl, ftruncate,  fdatasync,     fchmod,        fchown,
    linkat,   rename,     unlink,    readlink,   getcwd,        opendir,       readdir,
    closedir, RealIoctl,  isatty,    tcgetattr,  tcsetattr,     tcgetpgrp,     poll,
    flock,    getgroups,  ttyname_r, iconv_open, RealSetlocale, RealSigaction, nullptr,
};

SystemCallTable table = kRealCalls;
long calls_made = 0;

constexpr const char* kNames[] = {
    "open",     "openat",    "close",     "read",       "pread",     "write",     "pwrite",
    "fstat",    "lstat",     "fcntl",     "ftruncate",  "fdatasync", "fchmod",    "fchown",
    "linkat",   "rename",    "unlink",    "readlink",   "getcwd",    "opendir",   "readdir",
    "closedir", "ioctl",     "isatty",    "tcgetattr",  "tcsetattr", "tcgetpgrp", "poll",
    "flock",    "getgroups", "ttyname_r", "iconv_open", "setlocale", "sigaction",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(SystemCall::kCount));

}  // namespace

#ifdef KELVRN_HAVE_O_TMPFILE
const bool kBuiltWithUnnamedFiles = true;
#else
const bool kBuiltWithUnnamedFiles = false;
#endif
#ifdef KELVRN_HAVE_AT_EMPTY_PATH
const bool kBuiltWithLinkByDescriptor = true;
#else
const bool kBuiltWithLinkByDescriptor = false;
#endif

const char* SystemCallName(SystemCall call) { return kNames[static_cast<int>(call)]; }

SystemCallTable& SystemCalls() { return table; }

void ResetSystemCalls() {
  table = kRealCalls;
  calls_made = 0;
}

bool FailedByHook(SystemCall call) {
  const long index = calls_made++;
  if (table.hook == nullptr) return false;
  const int error = table.hook(call, index);
  if (error == 0) return false;
  errno = error;
  return true;
}

int SysOpen(const char* path, int flags, mode_t mode) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kOpen) ? -1 : table.open(path, flags, mode); });
}

int SysOpenAt(int directory, const char* path, int flags, mode_t mode) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kOpenAt) ? -1 : table.openat(directory, path, flags, mode);
  });
}

int SysClose(int fd) { return FailedByHook(SystemCall::kClose) ? -1 : table.close(fd); }

ssize_t SysRead(int fd, void* buffer, size_t size) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kRead) ? ssize_t{-1} : table.read(fd, buffer, size); });
}

ssize_t SysPread(int fd, void* buffer, size_t size, off_t position) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kPread) ? ssize_t{-1} : table.pread(fd, buffer, size, position);
  });
}

ssize_t SysWrite(int fd, const void* bytes, size_t size) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kWrite) ? ssize_t{-1} : table.write(fd, bytes, size);
  });
}

ssize_t SysPwrite(int fd, const void* bytes, size_t size, off_t position) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kPwrite) ? ssize_t{-1}
                                             : table.pwrite(fd, bytes, size, position);
  });
}

int SysFstat(int fd, struct stat* info) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFstat) ? -1 : table.fstat(fd, info); });
}

int SysLstat(const char* path, struct stat* info) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kLstat) ? -1 : table.lstat(path, info); });
}

int SysFcntl(int fd, int command, int argument) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFcntl) ? -1 : table.fcntl(fd, command, argument); });
}

int SysFtruncate(int fd, off_t length) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFtruncate) ? -1 : table.ftruncate(fd, length); });
}

int SysFdatasync(int fd) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFdatasync) ? -1 : table.fdatasync(fd); });
}

int SysFchmod(int fd, mode_t mode) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFchmod) ? -1 : table.fchmod(fd, mode); });
}

int SysFchown(int fd, uid_t owner, gid_t group) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFchown) ? -1 : table.fchown(fd, owner, group); });
}

int SysLinkAt(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kLinkAt)
               ? -1
               : table.linkat(from_directory, from, to_directory, to, flags);
  });
}

int SysRename(const char* from, const char* to) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kRename) ? -1 : table.rename(from, to); });
}

int SysUnlink(const char* path) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kUnlink) ? -1 : table.unlink(path); });
}

ssize_t SysReadlink(const char* path, char* buffer, size_t size) {
  return RetryInterrupted([&] {
    return FailedByHook(SystemCall::kReadlink) ? ssize_t{-1} : table.readlink(path, buffer, size);
  });
}

char* SysGetcwd(char* buffer, size_t size) {
  for (;;) {
    char* result = FailedByHook(SystemCall::kGetcwd) ? nullptr : table.getcwd(buffer, size);
    if (result != nullptr || errno != EINTR) return result;
  }
}

DIR* SysOpendir(const char* path) {
  for (;;) {
    DIR* result = FailedByHook(SystemCall::kOpendir) ? nullptr : table.opendir(path);
    if (result != nullptr || errno != EINTR) return result;
  }
}

dirent* SysReaddir(DIR* directory) {
  // A null entry is also the end of the list, with errno left at 0.
  for (;;) {
    errno = 0;
    dirent* entry = FailedByHook(SystemCall::kReaddir) ? nullptr : table.readdir(directory);
    if (entry != nullptr || errno != EINTR) return entry;
  }
}

int SysClosedir(DIR* directory) {
  return FailedByHook(SystemCall::kClosedir) ? -1 : table.closedir(directory);
}

int SysIoctl(int fd, unsigned long request, void* argument) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kIoctl) ? -1 : table.ioctl(fd, request, argument); });
}

int SysIsatty(int fd) { return FailedByHook(SystemCall::kIsatty) ? 0 : table.isatty(fd); }

int SysTcgetattr(int fd, termios* mode) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kTcgetattr) ? -1 : table.tcgetattr(fd, mode); });
}

int SysTcsetattr(int fd, int when, const termios* mode) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kTcsetattr) ? -1 : table.tcsetattr(fd, when, mode); });
}

pid_t SysTcgetpgrp(int fd) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kTcgetpgrp) ? pid_t{-1} : table.tcgetpgrp(fd); });
}

int SysPoll(pollfd* fds, nfds_t count, int milliseconds) {
  // Retried with the same timeout: the caller keeps its own deadline.
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kPoll) ? -1 : table.poll(fds, count, milliseconds); });
}

int SysFlock(int fd, int operation) {
  return RetryInterrupted(
      [&] { return FailedByHook(SystemCall::kFlock) ? -1 : table.flock(fd, operation); });
}

int SysGetgroups(int size, gid_t* groups) {
  return FailedByHook(SystemCall::kGetgroups) ? -1 : table.getgroups(size, groups);
}

int SysTtynameR(int fd, char* buffer, size_t size) {
  if (FailedByHook(SystemCall::kTtynameR)) return errno;
  return table.ttyname_r(fd, buffer, size);
}

iconv_t SysIconvOpen(const char* to, const char* from) {
  // (iconv_t)-1: refused, with errno.
  return FailedByHook(SystemCall::kIconvOpen) ? std::bit_cast<iconv_t>(std::intptr_t{-1})
                                              : table.iconv_open(to, from);
}

char* SysSetlocale(int category, const char* locale) {
  return FailedByHook(SystemCall::kSetlocale) ? nullptr : table.setlocale(category, locale);
}

int SysSigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
  return FailedByHook(SystemCall::kSigaction) ? -1 : table.sigaction(signal_number, action, old);
}

}  // namespace kelvrn::platform::posix
