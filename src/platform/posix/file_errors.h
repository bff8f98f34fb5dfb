// The one table that turns the system's error numbers into failure kinds.
// POSIX only: nothing above the platform layer sees an error number.
#ifndef KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_
#define KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_

#include "failure/failure.h"
#include "platform/file_system.h"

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

// Raises Failure(FailureKindOf(error, request)).
[[noreturn]] void RaiseFileError(int error, FileRequest request);

}  // namespace kelvrn::platform::posix

#endif  // KELVRN_PLATFORM_POSIX_FILE_ERRORS_H_
