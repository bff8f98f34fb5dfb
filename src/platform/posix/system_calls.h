// The calls that the platform layer makes on a POSIX operating system, in
// one table, so that a test can point an entry at a function of its own (to
// fail a call with any error number, or to return short) or install one
// hook that is asked before every call (to fail, or to end the process at,
// any call of a whole run), inside the test process.
//
// The layer is POSIX, with the Linux calls of a replacement where the build
// has them (CMake finds them): a new file with no name (O_TMPFILE), which
// gets its name from its /proc/self/fd entry by linkat, or by its
// descriptor (AT_EMPTY_PATH) where /proc is missing. A build without
// O_TMPFILE writes the new file under a temporary name from the start, the
// way that serves at run time where the file system refuses O_TMPFILE.
//
// The platform code calls the Sys* functions below for every call whose
// refusal can change what a run does, never the C library's functions
// themselves. Each asks the hook first; when the hook returns an error
// number, the call fails with it without reaching the system. Calls that
// the system may interrupt with a signal are retried, by RetryInterrupted,
// wherever they can return EINTR (close is not: on Linux an interrupted
// close has released the descriptor already).
//
// In the table: open, openat, close, read, pread, write, pwrite, fstat,
// lstat, fcntl, ftruncate, fdatasync, fchmod, fchown, linkat, rename,
// unlink, readlink, getcwd, opendir, readdir, closedir, ioctl, isatty,
// tcgetattr, tcsetattr, tcgetpgrp, poll, flock, getgroups, ttyname_r,
// iconv_open, setlocale and sigaction.
//
// Made directly, and why:
//   geteuid, getegid, getpid, getpgrp, umask: cannot fail.
//   time, clock_gettime (CLOCK_REALTIME, CLOCK_MONOTONIC): cannot fail with
//     a clock that every system has.
//   sigemptyset, sigaddset, sigprocmask: cannot fail with the signals and
//     the ways of blocking given.
//   nl_langinfo: cannot fail (it answers for the locale in force).
//   iconv, iconv_close: a conversion in memory; a refusal of iconv is its
//     answer (the set lacks the character: its look-alike is drawn).
//   _exit: does not return.
//   The clean-ups of SIGTERM and SIGHUP (unlink, tcsetattr, write) and the
//     end of the process by the signal (sigaction, sigprocmask, raise): a
//     signal handler must not go through the hook, which counts the calls
//     of the run it interrupted.
#ifndef KELVRN_PLATFORM_POSIX_SYSTEM_CALLS_H_
#define KELVRN_PLATFORM_POSIX_SYSTEM_CALLS_H_

#include <dirent.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <cstddef>

namespace kelvrn::platform::posix {

enum class SystemCall {
  kOpen,
  kOpenAt,
  kClose,
  kRead,
  kPread,
  kWrite,
  kPwrite,
  kFstat,
  kLstat,
  kFcntl,
  kFtruncate,
  kFdatasync,
  kFchmod,
  kFchown,
  kLinkAt,
  kRename,
  kUnlink,
  kReadlink,
  kGetcwd,
  kOpendir,
  kReaddir,
  kClosedir,
  kIoctl,
  kIsatty,
  kTcgetattr,
  kTcsetattr,
  kTcgetpgrp,
  kPoll,
  kFlock,
  kGetgroups,
  kTtynameR,
  kIconvOpen,
  kSetlocale,
  kSigaction,
  kCount,
};

// The name of the call, e.g. "open".
const char* SystemCallName(SystemCall call);

struct SystemCallTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int directory, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t position);
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  ssize_t (*pwrite)(int fd, const void* bytes, size_t size, off_t position);
  int (*fstat)(int fd, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);
  int (*fcntl)(int fd, int command, int argument);
  int (*ftruncate)(int fd, off_t length);
  int (*fdatasync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*linkat)(int from_directory, const char* from, int to_directory, const char* to, int flags);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  char* (*getcwd)(char* buffer, size_t size);
  DIR* (*opendir)(const char* path);
  dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, termios* mode);
  int (*tcsetattr)(int fd, int when, const termios* mode);
  pid_t (*tcgetpgrp)(int fd);
  int (*poll)(pollfd* fds, nfds_t count, int milliseconds);
  int (*flock)(int fd, int operation);
  int (*getgroups)(int size, gid_t* groups);
  // Returns the error number itself, as ttyname_r does.
  int (*ttyname_r)(int fd, char* buffer, size_t size);
  iconv_t (*iconv_open)(const char* to, const char* from);
  char* (*setlocale)(int category, const char* locale);
  int (*sigaction)(int signal_number, const struct sigaction* action, struct sigaction* old);

  // Asked before every call with the call and how many calls came before it
  // in the process; 0 lets the call run, an error number fails it with that
  // number. Null: every call runs.
  int (*hook)(SystemCall call, long index);
};

// The table in force. Tests change its entries and restore them with
// ResetSystemCalls.
SystemCallTable& SystemCalls();

// The entries of the C library, and no hook.
void ResetSystemCalls();

// Counts the call, asks the hook; true when the call is to fail (errno is
// then set to the hook's number).
bool FailedByHook(SystemCall call);

// Runs `call` again while it fails with EINTR.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// The calls themselves, each through the hook and the table. Those that can
// be interrupted are retried; the rest return what the system returned.
int SysOpen(const char* path, int flags, mode_t mode = 0);
int SysOpenAt(int directory, const char* path, int flags, mode_t mode = 0);
int SysClose(int fd);
ssize_t SysRead(int fd, void* buffer, size_t size);
ssize_t SysPread(int fd, void* buffer, size_t size, off_t position);
ssize_t SysWrite(int fd, const void* bytes, size_t size);
ssize_t SysPwrite(int fd, const void* bytes, size_t size, off_t position);
int SysFstat(int fd, struct stat* info);
int SysLstat(const char* path, struct stat* info);
int SysFcntl(int fd, int command, int argument = 0);
int SysFtruncate(int fd, off_t length);
int SysFdatasync(int fd);
int SysFchmod(int fd, mode_t mode);
int SysFchown(int fd, uid_t owner, gid_t group);
int SysLinkAt(int from_directory, const char* from, int to_directory, const char* to, int flags);
int SysRename(const char* from, const char* to);
int SysUnlink(const char* path);
ssize_t SysReadlink(const char* path, char* buffer, size_t size);
char* SysGetcwd(char* buffer, size_t size);
DIR* SysOpendir(const char* path);
dirent* SysReaddir(DIR* directory);
int SysClosedir(DIR* directory);
int SysIoctl(int fd, unsigned long request, void* argument);
int SysIsatty(int fd);
int SysTcgetattr(int fd, termios* mode);
int SysTcsetattr(int fd, int when, const termios* mode);
pid_t SysTcgetpgrp(int fd);
int SysPoll(pollfd* fds, nfds_t count, int milliseconds);
int SysFlock(int fd, int operation);
int SysGetgroups(int size, gid_t* groups);
int SysTtynameR(int fd, char* buffer, size_t size);
iconv_t SysIconvOpen(const char* to, const char* from);
char* SysSetlocale(int category, const char* locale);
int SysSigaction(int signal_number, const struct sigaction* action, struct sigaction* old);

// Whether this build has the Linux calls named at the top: a new file with
// no name (O_TMPFILE), and its link by descriptor (AT_EMPTY_PATH).
extern const bool kBuiltWithUnnamedFiles;
extern const bool kBuiltWithLinkByDescriptor;

}  // namespace kelvrn::platform::posix

#endif  // KELVRN_PLATFORM_POSIX_SYSTEM_CALLS_H_
