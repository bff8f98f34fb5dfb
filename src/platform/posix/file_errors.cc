#include "platform/posix/file_errors.h"

#include <cerrno>

namespace kelvrn::platform::posix {

FailureKind FailureKindOf(int error, FileRequest request) {
  if (request == FileRequest::kLength) return OtherRefusalKind(request);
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
  return OtherRefusalKind(request);
}

void RaiseFileError(int error, FileRequest request) {
  throw Failure(FailureKindOf(error, request));
}

}  // namespace kelvrn::platform::posix
