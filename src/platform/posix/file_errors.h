// The one table that turns the system's error numbers into what the
// platform layer makes of them: the failure kind of a refusal, and what a
// look at a directory entry or at a directory's list makes of it. POSIX
// only: nothing above the platform layer sees an error number.
#ifndef KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_
#define KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_

#include <memory>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "platform/file_system.h"
#include "platform/file_system_internal.h"

namespace kelvrn::platform::posix {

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
//   (records open, reads, writes, closing), too many files (writing open).
// The length of an open file that cannot be had is a bad record number,
// whatever the error.
FailureKind FailureKindOf(int error, FileRequest request);

// What a look that met `error` (0: none) makes of it, from the same table:
// ENOENT is a missing entry, ENOTDIR a part on the way that is not a
// directory, EACCES and EPERM on a list a directory that may be searched
// but not listed; any other is the refusal with its kind for `request`,
// naming the call and the path.
LookUp LookUpOf(int error, LookAt at, FileRequest request, const char* call, std::string_view path);

// Raises the failure of `error` met by `call` on the file `file` (a path,
// or the name an open file keeps): its kind for `request`, the number, the
// call and the file.
[[noreturn]] void RaiseFileError(int error, FileRequest request, const char* call,
                                 std::string_view file);
[[noreturn]] void RaiseFileError(int error, FileRequest request, const char* call,
                                 const std::shared_ptr<const std::string>& file);

}  // namespace kelvrn::platform::posix

#endif  // KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_
