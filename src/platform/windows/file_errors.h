// The one table that turns Windows error codes into what the platform layer
// makes of them: the failure kind of a refusal, and what a look at a
// directory entry or at a directory's list makes of it. Windows only:
// nothing above the platform layer sees an error code.
#ifndef KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_
#define KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_

#include <memory>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "platform/file_system.h"
#include "platform/file_system_internal.h"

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

// What a look that met `error` (0: none) makes of it, from the same table:
// 2 is a missing entry, or a list with no entry at all; 3, 15, 53 and 67 a
// missing entry or directory (a drive, a network path or a share that is
// not there holds nothing); 267 a part on the way that is not a directory;
// 5 on a list a directory that may not be listed. Any other is the refusal
// with its kind for `request`, naming the call and the path.
LookUp LookUpOf(unsigned long error, LookAt at, FileRequest request, const char* call,
                std::string_view path);

// A path of this system as Windows users write it: "C:\GT\kelvrn.dat" for
// "/C:/GT/kelvrn.dat".
std::string WindowsSpelling(std::string_view path);

// Raises the failure of `error` met by `call` on the file `file` (a path
// of this system, or the name an open file keeps): its kind for `request`,
// the code, the call and the file as Windows users write it.
[[noreturn]] void RaiseFileError(unsigned long error, FileRequest request, const char* call,
                                 std::string_view file);
[[noreturn]] void RaiseFileError(unsigned long error, FileRequest request, const char* call,
                                 const std::shared_ptr<const std::string>& file);

}  // namespace kelvrn::platform::windows

#endif  // KELVRN_PLATFORM_WINDOWS_FILE_ERRORS_H_
