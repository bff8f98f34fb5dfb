// The file system on POSIX, through the system-call table.
//
// A replacement by rename writes a new file in the target's directory. Where
// the build has O_TMPFILE it is a file with no name, which gets one only
// when it is complete: it is linked under a temporary name just before the
// rename over the target, so a run that crashes while writing leaves
// nothing behind. Where the build lacks O_TMPFILE, or the file system
// refuses it, the new file is a named temporary from the start. Until the
// rename, SIGTERM and SIGHUP remove a named temporary before they end the
// run; what a crash leaves (a kill between the link and the rename, or
// while a named temporary is written) a later run removes
// (platform/replacement.cc).
//
// A rewrite in place holds the file's flock lock from the open to the end
// of the commit. Symbolic links are resolved here, part by part (lstat,
// readlink), and the file is then opened with O_NOFOLLOW, so that the
// kernel's own guard of links in sticky directories is kept by the walk.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system_internal.h"
#include "platform/posix/file_errors.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "platform/process_internal.h"

namespace kelvrn::platform {

// File positions and lengths, and the times of files, are 64 bits on every
// target, the 32-bit ones too (CMake sets _FILE_OFFSET_BITS and _TIME_BITS):
// a user control file past 2 GiB is read to its end, and a temporary
// written after 2038 is dated right.
static_assert(sizeof(off_t) == 8, "64-bit file positions");
static_assert(sizeof(time_t) == 8, "64-bit times");

using posix::LookUpOf;
using posix::RaiseFileError;

namespace {

// Symbolic links followed before a name counts as a loop (the kernel's own
// limit).
constexpr int kMostLinkHops = 40;

// The bounded wait for the lock of a file rewritten in place, in pauses
// that grow from 1 ms to kLongestLockPause.
constexpr int kLockWaitMilliseconds = 10000;
constexpr int kLongestLockPause = 16;

// The named temporaries that exist now, for the clean-up that SIGTERM and
// SIGHUP run. The handler reads only slots marked in use, and unlinks; the
// run fills a slot's path before it marks it, and unmarks it before it
// reuses it, with the two signals blocked meanwhile.
constexpr int kSignalSlots = 8;
struct SignalSlot {
  volatile sig_atomic_t in_use = 0;
  char path[PATH_MAX] = {};
};
SignalSlot signal_slots[kSignalSlots];

void UnlinkPendingTemporaries() {
  for (const SignalSlot& slot : signal_slots) {
    // A direct call: the handler must not go through the table's hook.
    if (slot.in_use != 0) unlink(slot.path);
  }
}

// Blocks SIGTERM and SIGHUP for its lifetime, so that a temporary name and
// the slot that holds it come and go together.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// Takes a slot for `path`; -1 when every slot is taken.
int HoldForSignals(const std::string& path) {
  SetSignalCleanup(CleanupSlot::kFiles, UnlinkPendingTemporaries);
  for (int i = 0; i < kSignalSlots; ++i) {
    if (signal_slots[i].in_use != 0) continue;
    std::memcpy(signal_slots[i].path, path.c_str(), path.size() + 1);
    signal_slots[i].in_use = 1;
    return i;
  }
  return -1;
}

void ReleaseSignalSlot(int& slot) {
  if (slot >= 0) signal_slots[slot].in_use = 0;
  slot = -1;
}

int NativeOf(const FileHandle& file) { return static_cast<int>(file.native()); }

// The name an open file keeps for its failures; made before the file is
// opened, so that nothing can fail once it is.
std::shared_ptr<const std::string> KeptName(const std::string& path) {
  return std::make_shared<const std::string>(path);
}

// A FIFO, a terminal, a directory or a device in place of a file: refused
// as access to it is, on what fstat showed.
[[noreturn]] void NotARegularFile(const FileHandle& file) {
  throw Failure(FailureKind::kPathFileAccessError, 0, "fstat", file.name());
}

// A path with its symbolic links resolved: every part a directory or the
// file itself, none a link.
struct ResolvedPath {
  std::string path;
  bool last_part_linked = false;  // the file's own name came from a link
};

// Appends the parts of `text` (between slashes, empty ones dropped) to
// `parts` in reverse order, so that the first part is taken next.
void PushPartsReversed(const std::string& text, std::vector<std::string>& parts) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/') continue;
    if (i > start) found.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  parts.insert(parts.end(), found.rbegin(), found.rend());
}

// The owner of the directory `path`, or of the root when its name is empty.
uid_t DirectoryOwner(const std::string& path, FileRequest request) {
  struct stat info {};
  const char* name = path.empty() ? "/" : path.c_str();
  if (posix::SysLstat(name, &info) != 0) RaiseFileError(errno, request, "lstat", name);
  return info.st_uid;
}

// Follows `path` part by part from the root, as the kernel would, except
// that a symbolic link is followed only when it belongs to this user or to
// the owner of the directory that holds it (the rule the kernel keeps in
// sticky directories, kept here in every directory, since the run follows
// the links itself): a link that another user has planted in a directory
// he may write is refused with EACCES. A part that is missing ends the walk;
// the parts from there on are joined as they are, for the open to meet.
ResolvedPath ResolveLinks(const std::string& path, FileRequest request) {
  std::vector<std::string> pending;
  PushPartsReversed(path[0] == '/' ? path : CurrentDirectory() + "/" + path, pending);
  ResolvedPath resolved;
  int hops = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      resolved.path.resize(resolved.path.empty() ? 0 : resolved.path.rfind('/'));
      continue;
    }
    const std::string candidate = resolved.path + "/" + part;
    struct stat info {};
    if (posix::SysLstat(candidate.c_str(), &info) != 0) {
      if (errno != ENOENT) RaiseFileError(errno, request, "lstat", candidate);
      resolved.path = candidate;
      while (!pending.empty()) {
        resolved.path += "/" + pending.back();
        pending.pop_back();
      }
      return resolved;
    }
    if (!S_ISLNK(info.st_mode)) {
      resolved.path = candidate;
      continue;
    }
    // Links are few: the owner of the directory that holds one is looked up
    // only when one is met.
    // (The refusal the kernel gives such a link in a sticky directory.)
    if (info.st_uid != geteuid() && info.st_uid != DirectoryOwner(resolved.path, request)) {
      RaiseFileError(EACCES, request, "lstat", candidate);
    }
    if (++hops > kMostLinkHops) RaiseFileError(ELOOP, request, "readlink", candidate);
    char target[PATH_MAX];
    const ssize_t length = posix::SysReadlink(candidate.c_str(), target, sizeof(target) - 1);
    if (length < 0) RaiseFileError(errno, request, "readlink", candidate);
    if (static_cast<std::size_t>(length) >= sizeof(target) - 1 || length == 0) {
      RaiseFileError(ENAMETOOLONG, request, "readlink", candidate);
    }
    const bool last = pending.empty();
    const std::string link(target, static_cast<std::size_t>(length));
    PushPartsReversed(link, pending);
    if (link[0] == '/') resolved.path.clear();
    if (last) resolved.last_part_linked = true;
  }
  if (resolved.path.empty()) resolved.path.push_back('/');  // the root itself
  return resolved;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// True when the user's group set holds `group`. A set that cannot be had
// holds only the effective group: a file of another group is then
// rewritten in place, which loses nothing of it.
bool InOwnGroups(gid_t group) {
  if (group == getegid()) return true;
  gid_t groups[NGROUPS_MAX];
  const int count = posix::SysGetgroups(NGROUPS_MAX, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// Whether the open file is still the one under the name `path`: no other
// run has replaced it meanwhile. A file with no link left, or another file
// under the name, is no longer the file to rewrite.
bool StillAtItsName(const FileHandle& file, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  if (posix::SysFstat(NativeOf(file), &open_file) != 0) {
    RaiseFileError(errno, FileRequest::kOpenForWriting, "fstat", file.name());
  }
  if (posix::SysLstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    RaiseFileError(errno, FileRequest::kOpenForWriting, "lstat", path);
  }
  return open_file.st_nlink > 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// Takes the exclusive lock of a file that is rewritten in place, so that
// runs at once rewrite it one after the other. Another run holds it for a
// few writes only; one that holds it longer than the bounded wait makes
// this open fail (permission denied, a lock held by another program). A
// file system that keeps no locks is rewritten without one.
void LockForRewriting(const FileHandle& file) {
  int waited = 0;
  for (int pause = 1;; pause = std::min(pause * 2, kLongestLockPause)) {
    if (posix::SysFlock(NativeOf(file), LOCK_EX | LOCK_NB) == 0) return;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return;
    if (errno != EWOULDBLOCK) {
      RaiseFileError(errno, FileRequest::kOpenForWriting, "flock", file.name());
    }
    if (waited >= kLockWaitMilliseconds) {
      RaiseFileError(EWOULDBLOCK, FileRequest::kOpenForWriting, "flock", file.name());
    }
    // A pause of its own: a refusal only cuts it short.
    posix::SysPoll(nullptr, 0, pause);
    waited += pause;
  }
}

// A rename would lose nothing of the old file: it has no other link, and
// this user can give the new file its owner and group.
bool RenameKeepsTheOldFile(const struct stat& old) {
  if (old.st_nlink != 1) return false;
  if (geteuid() == 0) return true;
  return old.st_uid == geteuid() && InOwnGroups(old.st_gid);
}

// Writes all `size` bytes at the file's position, or at `position` when it
// is not negative; `done` counts the bytes written. A write that the system
// cuts short and then refuses (no space, the file-size limit) raises disk
// full; nothing is retried after a refusal.
void WriteAll(const FileHandle& file, const unsigned char* bytes, std::size_t size, off_t position,
              std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t put = position < 0 ? posix::SysWrite(NativeOf(file), bytes + done, size - done)
                                     : posix::SysPwrite(NativeOf(file), bytes + done, size - done,
                                                        position + static_cast<off_t>(done));
    const char* call = position < 0 ? "write" : "pwrite";
    if (put < 0) RaiseFileError(errno, FileRequest::kWrite, call, file.name());
    // Nothing taken, and no error: the device takes no more.
    if (put == 0) throw Failure(FailureKind::kDiskFull, 0, call, file.name());
    done += static_cast<std::size_t>(put);
  }
}

// Flushes the file's data to the disk. EINVAL and EROFS: a file that cannot
// be flushed (some file systems); the bytes are there.
void FlushData(const FileHandle& file) {
  if (posix::SysFdatasync(NativeOf(file)) != 0 && errno != EINVAL && errno != EROFS) {
    RaiseFileError(errno, FileRequest::kClose, "fdatasync", file.name());
  }
}

// A refusal to make a new entry: the directory takes none (no write or
// search permission), or any other.
StepResult NewEntryRefused(int error, const char* call) {
  const bool not_here = error == EACCES || error == EPERM;
  return {not_here ? StepOutcome::kNotHere : StepOutcome::kRefused,
          static_cast<unsigned long>(error), call};
}

}  // namespace

std::size_t LongestPath() { return PATH_MAX; }

FileHandle::~FileHandle() {
  if (is_open()) posix::SysClose(static_cast<int>(native_));
}

void FileHandle::Close(FileRequest request) {
  if (!is_open()) return;
  // An interrupted close counts as done: Linux has released the descriptor.
  if (posix::SysClose(static_cast<int>(Release())) != 0 && errno != EINTR) {
    RaiseFileError(errno, request, "close", name_);
  }
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (posix::SysGetcwd(buffer, sizeof(buffer)) != nullptr) return buffer;
  // A directory that has been removed is a missing path, one longer than
  // the buffer a name too long; the rest as for any look-up.
  RaiseFileError(errno == ERANGE ? ENAMETOOLONG : errno, FileRequest::kOpenRecords, "getcwd", "");
}

namespace {

struct DirectoryCloser {
  void operator()(DIR* listing) const { posix::SysClosedir(listing); }
};

}  // namespace

LookUp ProbeEntry(const std::string& path, FileRequest request) {
  struct stat info {};
  const int error = posix::SysLstat(path.c_str(), &info) == 0 ? 0 : errno;
  return LookUpOf(error, LookAt::kEntry, request, "lstat", path);
}

LookUp ListDirectory(const std::string& directory, std::vector<std::string>& names,
                     FileRequest request) {
  names.clear();
  // Closed however the listing ends (taking a name allocates).
  const std::unique_ptr<DIR, DirectoryCloser> listing(posix::SysOpendir(directory.c_str()));
  if (listing == nullptr) return LookUpOf(errno, LookAt::kList, request, "opendir", directory);
  int error = 0;
  for (;;) {
    const dirent* entry = posix::SysReaddir(listing.get());
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  return LookUpOf(error, LookAt::kList, request, "readdir", directory);
}

FileHandle OpenRegularFile(const std::string& path, MissingFile missing, FileRequest request) {
  const ResolvedPath resolved = ResolveLinks(path, request);
  // A missing file is created only under its own name, never where a link
  // points.
  const bool create = missing == MissingFile::kCreate && !resolved.last_part_linked;
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  std::shared_ptr<const std::string> name = KeptName(resolved.path);
  const int fd = posix::SysOpen(resolved.path.c_str(), flags, 0666);
  if (fd < 0) RaiseFileError(errno, request, "open", name);
  FileHandle file(fd, std::move(name));
  struct stat info {};
  if (posix::SysFstat(fd, &info) != 0) RaiseFileError(errno, request, "fstat", file.name());
  if (!S_ISREG(info.st_mode)) NotARegularFile(file);
  // A regular file: reads may block as they normally do.
  const int status = posix::SysFcntl(fd, F_GETFL);
  if (status == -1 || posix::SysFcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    RaiseFileError(errno, request, "fcntl", file.name());
  }
  return file;
}

std::size_t ReadSome(const FileHandle& file, unsigned char* buffer, std::size_t size,
                     FileRequest request) {
  const ssize_t got = posix::SysRead(NativeOf(file), buffer, size);
  if (got < 0) RaiseFileError(errno, request, "read", file.name());
  return static_cast<std::size_t>(got);
}

std::size_t ReadAt(const FileHandle& file, std::int64_t position, unsigned char* buffer,
                   std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        posix::SysPread(NativeOf(file), buffer + done, size - done,
                        static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0) RaiseFileError(errno, FileRequest::kRead, "pread", file.name());
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::int64_t FileSize(const FileHandle& file) {
  struct stat info {};
  if (posix::SysFstat(NativeOf(file), &info) != 0) {
    RaiseFileError(errno, FileRequest::kLength, "fstat", file.name());
  }
  return static_cast<std::int64_t>(info.st_size);
}

void RaiseRefusal(const StepResult& refused, FileRequest request, const std::string& path) {
  RaiseFileError(static_cast<int>(refused.error), request, refused.call, path);
}

void FindTarget(const std::string& path, ReplacementState& state) {
  const ResolvedPath resolved = ResolveLinks(path, FileRequest::kOpenForWriting);
  state.target_path = resolved.path;
  state.target_linked = resolved.last_part_linked;
}

OldFile OpenOldFile(ReplacementState& state, bool may_be_missing) {
  OldFile old;
  // Not a link: links were resolved before.
  std::shared_ptr<const std::string> name = KeptName(state.target_path);
  const int fd = posix::SysOpen(state.target_path.c_str(),
                                O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT || !may_be_missing) {
      RaiseFileError(errno, FileRequest::kOpenForWriting, "open", name);
    }
    old.permission_bits = 0666 & ~CurrentUmask();
    return old;
  }
  old.file = FileHandle(fd, std::move(name));
  struct stat info {};
  if (posix::SysFstat(fd, &info) != 0) {
    RaiseFileError(errno, FileRequest::kOpenForWriting, "fstat", old.file.name());
  }
  if (!S_ISREG(info.st_mode)) NotARegularFile(old.file);
  old.exists = true;
  old.rename_keeps_it = RenameKeepsTheOldFile(info);
  old.owner = info.st_uid;
  old.group = info.st_gid;
  // The permission bits only: set-user-ID and the like do not carry over.
  old.permission_bits = info.st_mode & 0777;
  return old;
}

bool HoldForRewriting(const ReplacementState& state, const FileHandle& old_file) {
  LockForRewriting(old_file);
  return StillAtItsName(old_file, state.target_path);
}

#ifdef KELVRN_HAVE_O_TMPFILE

StepResult CreateUnnamedFile(ReplacementState& state) {
  // Until it has a name, the file is known by its directory.
  const std::string directory = DirectoryOf(state.target_path);
  std::shared_ptr<const std::string> name = KeptName(directory);
  const int fd = posix::SysOpen(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    state.file = FileHandle(fd, std::move(name));
    state.made_unnamed = true;
    return {};
  }
  // No anonymous files here (an old kernel that opens the directory, a
  // flag it refuses, a file system without them). Other refusals hold for
  // a named file too.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    return {StepOutcome::kUnsupported, static_cast<unsigned long>(errno), "open"};
  }
  return NewEntryRefused(errno, "open");
}

#else

// A build without O_TMPFILE: every new file is a named temporary.
StepResult CreateUnnamedFile(ReplacementState&) {
  return {StepOutcome::kUnsupported, static_cast<unsigned long>(EOPNOTSUPP), "open"};
}

#endif

StepResult CreateNamedFile(ReplacementState& state, const std::string& path) {
  // Copied before the file exists: nothing can fail after.
  std::string name = path;
  std::shared_ptr<const std::string> kept = KeptName(path);
  const EndSignalsHeld held;
  const int fd =
      posix::SysOpen(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return {StepOutcome::kNameTaken, EEXIST, "open"};
    return NewEntryRefused(errno, "open");
  }
  state.file = FileHandle(fd, std::move(kept));
  state.temporary_path = std::move(name);
  state.cleanup_slot = HoldForSignals(state.temporary_path);
  return {};
}

bool GiveOldFilesTerms(ReplacementState& state, const OldFile& old) {
  const int fd = NativeOf(state.file);
  if (old.exists && (old.owner != geteuid() || old.group != getegid()) &&
      posix::SysFchown(fd, old.owner, old.group) != 0) {
    if (errno != EPERM) {
      RaiseFileError(errno, FileRequest::kOpenForWriting, "fchown", state.file.name());
    }
    return false;  // the file system will not have it: rewrite in place
  }
  if (posix::SysFchmod(fd, static_cast<mode_t>(old.permission_bits)) != 0) {
    RaiseFileError(errno, FileRequest::kOpenForWriting, "fchmod", state.file.name());
  }
  return true;
}

void WriteNewFile(const ReplacementState& state, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  WriteAll(state.file, bytes, size, -1, done);
}

void FlushNewFile(const ReplacementState& state) { FlushData(state.file); }

#ifdef KELVRN_HAVE_O_TMPFILE

StepResult NameUnnamedFile(ReplacementState& state, const std::string& path) {
  // Through the file's entry in /proc (no privilege needed), or, where the
  // build has AT_EMPTY_PATH, by its descriptor where /proc is missing.
  char own_entry[64];
  std::snprintf(own_entry, sizeof(own_entry), "/proc/self/fd/%d", NativeOf(state.file));
  std::string name = path;
  const EndSignalsHeld held;
  int linked = posix::SysLinkAt(AT_FDCWD, own_entry, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
#ifdef KELVRN_HAVE_AT_EMPTY_PATH
  if (linked != 0 && errno == ENOENT) {
    linked = posix::SysLinkAt(NativeOf(state.file), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
  }
#endif
  if (linked != 0) {
    if (errno == EEXIST) return {StepOutcome::kNameTaken, EEXIST, "linkat"};
    return {StepOutcome::kRefused, static_cast<unsigned long>(errno), "linkat"};
  }
  state.temporary_path = std::move(name);
  state.cleanup_slot = HoldForSignals(state.temporary_path);
  return {};
}

#else

// Never reached: without O_TMPFILE no new file is unnamed.
StepResult NameUnnamedFile(ReplacementState&, const std::string&) {
  return {StepOutcome::kRefused, static_cast<unsigned long>(EOPNOTSUPP), "linkat"};
}

#endif

StepResult MoveOverTarget(ReplacementState& state) {
  // A named temporary is closed first, its refusal a failure of the run.
  if (!state.made_unnamed) state.file.Close(FileRequest::kClose);
  {
    // The rename follows the link with no call between them.
    const EndSignalsHeld held;
    if (posix::SysRename(state.temporary_path.c_str(), state.target_path.c_str()) != 0) {
      return {StepOutcome::kRefused, static_cast<unsigned long>(errno), "rename"};
    }
    ReleaseSignalSlot(state.cleanup_slot);
    state.temporary_path.clear();
  }
  // The new file is in place and its bytes flushed: closing it can lose
  // nothing, and a refusal then is not a failure of the run.
  state.file = FileHandle();
  return {};
}

// Rewrites the locked old file: the new bytes from its start, then the cut
// at their end. SIGTERM and SIGHUP wait from the write to the cut, so that
// no run ends with new lines over the old file's tail; a write refused part
// way cuts the file at what was written, so that it holds the first of the
// new bytes and none of the old ones after them.
void RewriteInPlace(ReplacementState& state) {
  const std::string& bytes = state.pending;
  const int fd = NativeOf(state.file);
  {
    const EndSignalsHeld held;
    std::size_t done = 0;
    try {
      WriteAll(state.file, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0,
               done);
    } catch (const Failure&) {
      if (done > 0) posix::SysFtruncate(fd, static_cast<off_t>(done));
      throw;
    }
    if (posix::SysFtruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      RaiseFileError(errno, FileRequest::kWrite, "ftruncate", state.file.name());
    }
  }
  FlushData(state.file);
}

void DropNewFile(ReplacementState& state) noexcept {
  state.file = FileHandle();
  if (state.temporary_path.empty()) return;
  const EndSignalsHeld held;
  posix::SysUnlink(state.temporary_path.c_str());
  ReleaseSignalSlot(state.cleanup_slot);
  state.temporary_path.clear();
}

std::optional<std::int64_t> SecondsSinceChange(const std::string& path) {
  struct stat info {};
  if (posix::SysLstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(time(nullptr) - info.st_mtime);
}

void RemoveEntry(const std::string& path) noexcept { posix::SysUnlink(path.c_str()); }

std::uint64_t NameSeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
         static_cast<std::uint64_t>(now.tv_sec);
}

}  // namespace kelvrn::platform
