#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace kelvrn::platform {
namespace {

// Symbolic links followed before a name counts as a loop (the kernel's own
// limit).
constexpr int kMostLinkHops = 40;

// The temporary name is "." + the file's name, cut so that the whole stays
// within NAME_MAX, + "." + six random characters.
constexpr std::size_t kLongestTemporaryStem = NAME_MAX - 8;

// The temporary files being written, for the clean-up that SIGTERM and
// SIGHUP run. A slot holds a path of its own on the heap, or null. The
// handler only reads the pointers and unlinks; the run stores a pointer
// only after the path is complete, and clears it before freeing it, with
// the two signals blocked meanwhile.
constexpr int kPendingSlots = 256;
char* volatile pending_paths[kPendingSlots] = {};

void UnlinkPendingTemporaries() {
  for (const char* path : pending_paths) {
    if (path != nullptr) unlink(path);
  }
}

// Blocks SIGTERM and SIGHUP for its lifetime, so that the temporary file and
// the slot that names it come and go together.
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
  sigset_t saved_;
};

void ClearPendingSlot(int slot) {
  if (slot < 0) return;
  char* path = pending_paths[slot];
  pending_paths[slot] = nullptr;
  delete[] path;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` finally names once its symbolic links are followed;
// the path itself when it names no link or nothing at all.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;
      RaiseFileError(errno, FileRequest::kOpenForWriting);
    }
    if (!S_ISLNK(info.st_mode)) return current;
    if (hops == kMostLinkHops) RaiseFileError(ELOOP, FileRequest::kOpenForWriting);
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof(target) - 1);
    if (length < 0) RaiseFileError(errno, FileRequest::kOpenForWriting);
    if (static_cast<std::size_t>(length) >= sizeof(target) - 1) {
      RaiseFileError(ENAMETOOLONG, FileRequest::kOpenForWriting);
    }
    const std::string link(target, static_cast<std::size_t>(length));
    if (link[0] == '/') {
      current = link;
    } else {
      std::string next = DirectoryOf(current);
      next += '/';
      next += link;
      current = std::move(next);
    }
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Checks the file that is to be replaced, when there is one: a regular file
// that the user may write. Returns its permission bits, or those of a new
// file when it does not exist.
unsigned ReplaceablePermissionBits(const std::string& path) {
  int handle;
  do {
    handle = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    if (errno == ENOENT) return 0666 & ~CurrentUmask();
    RaiseFileError(errno, FileRequest::kOpenForWriting);
  }
  struct stat info {};
  const bool regular = fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
  close(handle);
  if (!regular) RaiseFileError(EACCES, FileRequest::kOpenForWriting);
  // The permission bits only: set-user-ID and the like do not carry over to
  // a file that this user now owns.
  return info.st_mode & 0777;
}

}  // namespace

FailureKind FailureKindOf(int error, FileRequest request) {
  if (request == FileRequest::kLength) return FailureKind::kBadRecordNumber;
  switch (error) {
    case ENOENT:
      return request == FileRequest::kOpenForReading ? FailureKind::kFileNotFound
                                                     : FailureKind::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return FailureKind::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ETXTBSY:
    case EBUSY:
      return FailureKind::kPathFileAccessError;
    case EROFS:
    case EAGAIN:
      return FailureKind::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureKind::kDiskFull;
    case ENAMETOOLONG:
      return FailureKind::kBadFileName;
    case EIO:
      return FailureKind::kDeviceIoError;
    case ENOMEM:
      return FailureKind::kOutOfMemory;
    default:
      break;
  }
  switch (request) {
    case FileRequest::kOpenForReading:
      return FailureKind::kFileNotFound;
    case FileRequest::kOpenForWriting:
      return FailureKind::kTooManyFiles;
    default:
      return FailureKind::kPathFileAccessError;
  }
}

FailureKind LookUpFailureKindOf(int error, FileRequest request) {
  if (error == ENOENT || error == ENOTDIR) return FailureKind::kPathNotFound;
  return FailureKindOf(error, request);
}

void RaiseFileError(int error, FileRequest request) {
  throw Failure(FailureKindOf(error, request));
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof(buffer)) != nullptr) return buffer;
  if (errno == ERANGE || errno == ENAMETOOLONG) throw Failure(FailureKind::kBadFileName);
  if (errno == EACCES) throw Failure(FailureKind::kPathFileAccessError);
  throw Failure(FailureKind::kPathNotFound);
}

int ProbeEntry(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

int ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return error;
}

int OpenRegularFile(const std::string& path, bool create, FileRequest request) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
  int handle;
  do {
    handle = open(path.c_str(), flags, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) RaiseFileError(errno, request);
  struct stat info {};
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(handle);
    throw Failure(FailureKind::kPathFileAccessError);
  }
  // A regular file: reads may block as they normally do.
  const int status = fcntl(handle, F_GETFL);
  if (status == -1 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(handle);
    RaiseFileError(error, request);
  }
  return handle;
}

std::size_t ReadSome(int handle, unsigned char* buffer, std::size_t size, FileRequest request) {
  for (;;) {
    const ssize_t got = read(handle, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) RaiseFileError(errno, request);
  }
}

std::size_t ReadAt(int handle, std::int64_t position, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(handle, buffer + done, size - done,
                              static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, FileRequest::kRead);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void WriteAll(int handle, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = write(handle, bytes + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, FileRequest::kWrite);
    }
    if (put == 0) throw Failure(FailureKind::kDiskFull);
    done += static_cast<std::size_t>(put);
  }
}

std::int64_t FileSize(int handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) RaiseFileError(errno, FileRequest::kLength);
  return static_cast<std::int64_t>(info.st_size);
}

void CloseHandle(int handle, FileRequest request) {
  if (close(handle) != 0 && errno != EINTR) RaiseFileError(errno, request);
}

Replacement BeginReplacement(const std::string& path) {
  Replacement replacement;
  replacement.target_path = FollowLinks(path);
  replacement.permission_bits = ReplaceablePermissionBits(replacement.target_path);

  const std::string temporary =
      DirectoryOf(replacement.target_path) + "/." +
      BaseNameOf(replacement.target_path).substr(0, kLongestTemporaryStem) + ".XXXXXX";
  if (temporary.size() >= PATH_MAX) RaiseFileError(ENAMETOOLONG, FileRequest::kOpenForWriting);
  char* pending = new char[temporary.size() + 1];
  std::memcpy(pending, temporary.c_str(), temporary.size() + 1);

  SetSignalCleanup(CleanupSlot::kFiles, UnlinkPendingTemporaries);
  const EndSignalsHeld held;
  int slot = 0;
  while (slot < kPendingSlots && pending_paths[slot] != nullptr) ++slot;
  if (slot == kPendingSlots) {
    delete[] pending;
    throw Failure(FailureKind::kTooManyFiles);
  }
  const int handle = mkostemp(pending, O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    delete[] pending;
    RaiseFileError(error, FileRequest::kOpenForWriting);
  }
  pending_paths[slot] = pending;
  replacement.handle = handle;
  replacement.temporary_path = pending;
  replacement.pending_slot = slot;
  return replacement;
}

void CommitReplacement(Replacement& replacement) {
  int error = 0;
  // The bytes reach the disk before the new name does, so that a crash
  // leaves the old file or the whole new one. EINVAL and EROFS from the
  // flush: a file system without flushing; the bytes are there.
  if (fchmod(replacement.handle, replacement.permission_bits) != 0 ||
      (fdatasync(replacement.handle) != 0 && errno != EINVAL && errno != EROFS)) {
    error = errno;
  }
  if (error == 0) {
    const int handle = replacement.handle;
    replacement.handle = -1;
    if (close(handle) != 0 && errno != EINTR) error = errno;
  }
  if (error == 0) {
    const EndSignalsHeld held;
    if (rename(replacement.temporary_path.c_str(), replacement.target_path.c_str()) != 0) {
      error = errno;
    } else {
      ClearPendingSlot(replacement.pending_slot);
      replacement.pending_slot = -1;
    }
  }
  if (error != 0) {
    AbandonReplacement(replacement);
    RaiseFileError(error, FileRequest::kClose);
  }
  // The directory is not flushed: after a crash the name shows the old
  // file or the new one, both whole.
}

void AbandonReplacement(Replacement& replacement) noexcept {
  if (replacement.handle >= 0) {
    close(replacement.handle);
    replacement.handle = -1;
  }
  if (replacement.pending_slot >= 0) {
    const EndSignalsHeld held;
    unlink(replacement.temporary_path.c_str());
    ClearPendingSlot(replacement.pending_slot);
    replacement.pending_slot = -1;
  }
}

}  // namespace kelvrn::platform
