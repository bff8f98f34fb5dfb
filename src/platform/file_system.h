// The file system: every call that the file channels make on the operating
// system is here, and so is the one table that turns the system's error
// numbers into failure kinds. Everything else sees file handles, paths and
// Failures only.
//
// Files are opened with O_CLOEXEC. Files for reading are opened without
// blocking and accepted only when they prove to be regular files, so that a
// FIFO, a terminal or a directory in place of a host file cannot hang the
// run or be read as one. No byte range is ever locked: there are no sharing
// modes here, and the deny-none and compatibility opens of the channels are
// plain opens.
//
// A file opened for writing is never written in place: the new bytes go to a
// temporary file beside it, which replaces the old file in one rename when
// the channel is closed (see Replacement). The old file stays as it was until
// that moment, and a run that fails or is ended by SIGTERM or SIGHUP before
// it leaves the old file and no temporary file.
#ifndef KELVRN_PLATFORM_FILE_SYSTEM_H_
#define KELVRN_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/failure.h"

namespace kelvrn::platform {

// What a call was doing when the system refused it. The same error number
// means a different kind for different requests (a missing file, or no free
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

// The failure kind of the system error number `error` met by `request`:
//   ENOENT                 file not found (reading), path not found (others:
//                          the directory went away meanwhile)
//   ENOTDIR, ELOOP         path not found
//   EACCES, EPERM, EISDIR, path or file access error
//   ENXIO, ENODEV,
//   ETXTBSY, EBUSY
//   EROFS                  permission denied (write protection)
//   EAGAIN                 permission denied (a lock or lease held by another
//                          program)
//   ENOSPC, EDQUOT, EFBIG  disk full
//   ENAMETOOLONG           bad file name
//   EIO                    device I/O error
//   ENOMEM                 out of memory
//   anything else, EMFILE and ENFILE among them: the request's "other
//   refusal": file not found (reading open), path or file access error
//   (records open, reads, writes, closing), too many files (writing open),
//   bad record number (length).
FailureKind FailureKindOf(int error, FileRequest request);

// The failure kind of an error met while a name's directories were looked up
// for `request`: a missing directory or a part that is not one is "path not
// found"; the rest as FailureKindOf.
FailureKind LookUpFailureKindOf(int error, FileRequest request);

// Raises Failure(FailureKindOf(error, request)).
[[noreturn]] void RaiseFileError(int error, FileRequest request);

// The current directory, as an absolute path. Fails with path not found when
// it has been removed, bad file name when it is longer than PATH_MAX.
std::string CurrentDirectory();

// 0 when the directory entry `path` exists (a symbolic link counts as itself,
// not followed), otherwise the error number.
int ProbeEntry(const std::string& path);

// The names in `directory`, "." and ".." left out, into `names`; returns 0,
// or the error number when the directory cannot be read.
int ListDirectory(const std::string& directory, std::vector<std::string>& names);

// Opens an existing regular file for reading and returns its handle. With
// `create`, a missing file is first created empty (mode 0666 less the
// umask), in one step with the open. A file that is not a regular file is
// refused with path or file access error, and nothing is left open.
int OpenRegularFile(const std::string& path, bool create, FileRequest request);

// The bytes of at most `size` of the file from the handle's position on, in
// one system read; 0 at the end of the file. An interrupted read is retried.
std::size_t ReadSome(int handle, unsigned char* buffer, std::size_t size, FileRequest request);

// Reads `size` bytes at byte `position` of the file without moving the
// handle's position, with as few reads as the system allows; returns how many
// there were before the end of the file (the rest of the buffer is left as
// it was).
std::size_t ReadAt(int handle, std::int64_t position, unsigned char* buffer, std::size_t size);

// Writes all `size` bytes at the handle's position. A write that the system
// cuts short and then refuses (no space, the file-size limit) raises disk
// full; nothing is retried after a refusal.
void WriteAll(int handle, const unsigned char* bytes, std::size_t size);

// The length in bytes that the open file has now; the position stays.
std::int64_t FileSize(int handle);

// Closes the handle; a refusal is raised with the request's kind after the
// handle is gone. An interrupted close counts as done (Linux has released the
// handle already).
void CloseHandle(int handle, FileRequest request);

// The new contents of a file, on their way to replacing it.
struct Replacement {
  int handle = -1;               // open for writing on the temporary file
  std::string temporary_path;    // beside the target, hidden: "." + name + ".XXXXXX"
  std::string target_path;       // the file that is replaced (symbolic links followed)
  unsigned permission_bits = 0;  // given to the new file before it takes its place
  int pending_slot = -1;         // where the signal clean-up finds the temporary path
};

// Prepares to replace the file `path`, or to create it. `path` is followed
// through symbolic links to the file they finally name. When that file
// exists it must be a regular file that the user may write (path or file
// access error, or permission denied on a read-only file system, otherwise);
// it is opened for writing without losing a byte and closed again, and its
// permission bits are kept for the new file. A new file gets 0666 less the
// umask. The temporary file is then created in the same directory; a
// missing directory is path not found, and a refusal maps as for a writing
// open. Until CommitReplacement or AbandonReplacement, SIGTERM and SIGHUP
// remove the temporary file before they end the run.
Replacement BeginReplacement(const std::string& path);

// Gives the temporary file its permission bits, flushes its data to the
// disk, closes it and renames it over the target. On any failure the
// temporary file is removed, the target is left as it was, and the failure
// is raised. Either way the replacement is finished.
void CommitReplacement(Replacement& replacement);

// Closes and removes the temporary file; the target is left as it was.
// Raises nothing.
void AbandonReplacement(Replacement& replacement) noexcept;

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_FILE_SYSTEM_H_
