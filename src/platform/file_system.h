// The file system as the file channels need it: owned handles of open
// files, the look-ups that DOS names are matched with, reads, the length of
// a file, and the replacement of a file written anew. Everything here speaks
// in failures: each platform (platform/posix/, platform/windows/) turns its
// own error numbers into their kinds in one table, and a failure carries
// the number, with the call and the file, only for the last-resort message.
//
// Files are opened so that no program started later inherits them. Files
// for reading are accepted only when they prove to be regular files, so
// that a FIFO, a terminal or a directory in place of a host file cannot hang
// the run or be read as one. Symbolic links on the way to a file are
// followed only when they belong to the user or to the owner of the
// directory that holds them (POSIX; see OpenRegularFile). No file is locked
// for reading; on POSIX a file rewritten in place is locked while it is
// rewritten (see BeginReplacement).
//
// A file written anew replaces the old one in one of two ways (see
// BeginReplacement): by a rename, when that loses nothing of the old file,
// or else by rewriting it in place.
#ifndef KELVRN_PLATFORM_FILE_SYSTEM_H_
#define KELVRN_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"

namespace kelvrn::platform {

// What a call was doing when the system refused it. The same refusal means
// a different kind for different requests (a missing file, or no free
// handle, is "file not found" for a reading open but "too many files" for a
// writing one).
enum class FileRequest {
  kOpenForReading,  // ReadShared and Read channels
  kOpenRecords,     // RandomReadShared channels, creating a missing file included
  kOpenForWriting,  // Write channels: checking the old file, creating the new one
  kRead,            // reading a block or a record
  kWrite,           // writing a block
  kClose,           // closing a handle, and giving the new file its place
  kLength,          // the length of an open file
};

// An open file of the system, owned: the destructor closes it (a refusal
// then is ignored; Close reports one). Move-only. The native value is the
// platform's own and means nothing outside the platform layer. The file's
// name, kept once at the open, names it in the failures of the calls made
// on it, without an allocation when they are raised.
class FileHandle {
 public:
  using Native = std::intptr_t;
  static constexpr Native kNone = -1;

  FileHandle() = default;
  explicit FileHandle(Native native, std::shared_ptr<const std::string> name = nullptr)
      : native_(native), name_(std::move(name)) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept
      : native_(std::exchange(other.native_, kNone)), name_(std::move(other.name_)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool is_open() const { return native_ != kNone; }
  Native native() const { return native_; }
  // The file's name, for failures; null when none was kept.
  const std::shared_ptr<const std::string>& name() const { return name_; }
  // Gives the native value up without closing it.
  Native Release() { return std::exchange(native_, kNone); }

  // Closes the file; a refusal is raised with the request's kind after the
  // handle is gone. Nothing happens when no file is open.
  void Close(FileRequest request);

 private:
  Native native_ = kNone;
  std::shared_ptr<const std::string> name_;
};

// The current directory, as an absolute path. Fails with path not found when
// it has been removed, bad file name when it is too long.
std::string CurrentDirectory();

// What a look at a directory entry, or at a directory's list, met.
enum class LookUpStatus {
  kFound,          // the entry exists (links not followed), or the list was read
  kMissing,        // no such entry, or a directory on the way is missing
  kNotADirectory,  // a part on the way is not a directory
  kNotListable,    // the directory may be searched but its list not read
  kFailed,         // any other refusal: `failure` says which
};
struct LookUp {
  LookUpStatus status = LookUpStatus::kFound;
  Failure failure{FailureKind::kPathNotFound};  // kFailed only
};

// What an open does when the file is missing.
enum class MissingFile { kFail, kCreate };

// Opens an existing regular file for reading. With MissingFile::kCreate, a
// missing file is first created empty (read and write for everyone, less
// the user's mask), in one step with the open; on POSIX never where a
// symbolic link points: a link to nothing fails as a missing directory
// does. A file that is not a regular file is refused with path or file
// access error, and nothing is left open. On POSIX a symbolic link on the way (in any part of
// `path`) is followed only when it belongs to the user or to the owner of
// the directory that holds it; any other is refused with path or file
// access error, as the kernel refuses such a link in a sticky directory.
FileHandle OpenRegularFile(const std::string& path, MissingFile missing, FileRequest request);

// At most `size` bytes of the file from the handle's position on, in one
// system read; 0 at the end of the file.
std::size_t ReadSome(const FileHandle& file, unsigned char* buffer, std::size_t size,
                     FileRequest request);

// Reads `size` bytes at byte `position` of the file without moving the
// handle's position, with as few reads as the system allows; returns how many
// there were before the end of the file (the rest of the buffer is left as
// it was).
std::size_t ReadAt(const FileHandle& file, std::int64_t position, unsigned char* buffer,
                   std::size_t size);

// The length in bytes that the open file has now; the position stays.
std::int64_t FileSize(const FileHandle& file);

struct ReplacementState;  // the platform layer's own

// The new contents of a file on their way to replacing it, owned: going, it
// abandons what is not committed (the new file goes, the old one stays as
// it was). Move-only; what it holds belongs to the platform layer.
class Replacement {
 public:
  Replacement() noexcept;
  ~Replacement();
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

 private:
  friend Replacement BeginReplacement(const std::string& path);
  friend ReplacementState& StateOf(Replacement& replacement);
  friend const ReplacementState& StateOf(const Replacement& replacement);

  std::unique_ptr<ReplacementState> state_;
};

// Prepares to replace the file `path`, or to create it. `path` is followed
// through symbolic links to the file they finally name, under the rule of
// OpenRegularFile; on POSIX a link to nothing is path not found (nothing is
// created where it points). An existing file must be a regular file that
// the user may write (path or file access error, or permission denied on a
// read-only file system, otherwise).
//
// The new bytes go to a new file beside the old one, which takes the old
// file's name in one rename at the commit, when the directory takes a new
// entry, the old file has one link only, and the new file can be given the
// old one's owner, group and permission bits: other programs see the old
// file or the whole new one. Otherwise the old file itself is rewritten at
// the commit (it is opened for writing without losing a byte now and, on
// POSIX, locked: a lock that another run holds past a bounded wait is
// permission denied). An old file that another run replaces meanwhile (the
// name no longer holds it) is opened again. A new file gets read and write
// for everyone less the user's mask. A missing directory is path not found;
// a refusal maps as for a writing open. Temporaries that ended runs left
// beside the file are removed first, once they are five minutes old.
Replacement BeginReplacement(const std::string& path);

// Appends bytes to the new contents. A refusal (no space, the file-size
// limit) raises disk full or the refusal's kind; nothing is retried after a
// refusal, and the old file is untouched.
void WriteReplacement(Replacement& replacement, const unsigned char* bytes, std::size_t size);

// Puts the new contents in place (by a rename: the bytes flushed, then the
// rename; in place: one write from the start, the cut, the flush). On a
// failure before the old file is touched the new file is dropped and the
// old one is left as it was; the failure is raised. Either way the
// replacement is finished.
void CommitReplacement(Replacement& replacement);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_FILE_SYSTEM_H_
