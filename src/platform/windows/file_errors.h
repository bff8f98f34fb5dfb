// The one table that turns Windows error codes into failure kinds. Windows
// only: nothing above the platform layer sees an error code.
#ifndef KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_
#define KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_

#include "failure/failure.h"
#include "platform/file_system.h"

namespace kelvrn::platform::windows {

// The failure kind of the Windows error code `error` met by `request`. The
// codes are DOS's own, so most kinds are the ones DOS gives:
//   2 file not found           file not found (reading open), path not found
//                              (others: the file went away meanwhile)
//   3 path not found, 161 bad path, 267 not a directory: path not found
//   5 access denied            path or file access error
//   32 sharing violation, 33 lock violation: permission denied (sharing or
//                              lock terms)
//   19 write protected         permission denied
//   82 cannot make the entry   too many files (opens), the directory is full
//   15 invalid drive, 20 unknown unit, 53 and 67 network path or name not
//                              found: device unavailable
//   21 not ready, 23 CRC error, 25 seek error, 27 sector not found, 29
//   write fault, 30 read fault, 121 time-out, 31 general failure, 1117 I/O
//   device error: device I/O error (the one kind for a device's errors)
//   39 and 112 disk full       disk full
//   123 bad name, 206 name too long: bad file name
//   8, 14 not enough memory    out of memory
//   anything else, 4 too many open files among them: the request's "other
//   refusal": file not found (reading open), too many files (writing open),
//   path or file access error (records open, reads, writes, closing).
// The length of an open file that cannot be had is a bad record number,
// whatever the code.
FailureKind FailureKindOf(unsigned long error, FileRequest request);

// Raises Failure(FailureKindOf(error, request)).
[[noreturn]] void RaiseFileError(unsigned long error, FileRequest request);

}  // namespace kelvrn::platform::windows

#endif  // KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_
