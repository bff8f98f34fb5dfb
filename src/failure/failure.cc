#include "failure/failure.h"

#include <new>
#include <type_traits>

namespace kelvrn {

// Failures are thrown, and copied as they are: a copy never fails.
static_assert(std::is_nothrow_copy_constructible_v<Failure>);

Failure::Failure(FailureKind kind, unsigned long system_error, const char* call,
                 std::string_view file) noexcept
    : kind_(kind), system_error_(system_error), call_(call) {
  if (file.empty()) return;
  try {
    file_ = std::make_shared<const std::string>(file);
  } catch (const std::bad_alloc&) {
    // No memory for the name: the failure is told without it.
  }
}

const char* FailureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kIllegalArgument:
      return "illegal argument";
    case FailureKind::kOutOfMemory:
      return "out of memory";
    case FailureKind::kOverflow:
      return "overflow";
    case FailureKind::kTypeMismatch:
      return "type mismatch";
    case FailureKind::kBadFileNameOrNumber:
      return "bad file name or number";
    case FailureKind::kBadFileName:
      return "bad file name";
    case FailureKind::kDeviceUnavailable:
      return "device unavailable";
    case FailureKind::kFileAlreadyOpen:
      return "file already open";
    case FailureKind::kPathNotFound:
      return "path not found";
    case FailureKind::kPermissionDenied:
      return "permission denied";
    case FailureKind::kPathFileAccessError:
      return "path/file access error";
    case FailureKind::kFileNotFound:
      return "file not found";
    case FailureKind::kTooManyFiles:
      return "too many files";
    case FailureKind::kInputPastEndOfFile:
      return "input past end of file";
    case FailureKind::kBadFileMode:
      return "bad file mode";
    case FailureKind::kDiskFull:
      return "disk full";
    case FailureKind::kDeviceIoError:
      return "device I/O error";
    case FailureKind::kBadRecordNumber:
      return "bad record number";
  }
  return "unknown failure";
}

}  // namespace kelvrn
