#include "platform/posix/file_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system_errors.h"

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

namespace kelvrn::platform {

std::string_view DescribeSystemError(unsigned long error, char* buffer, std::size_t size) {
  if (size == 0) return {};
  const int written =
      std::snprintf(buffer, size, "%s (errno %lu)", std::strerror(static_cast<int>(error)), error);
  if (written < 0) return {};
  return std::string_view(buffer, std::min(static_cast<std::size_t>(written), size - 1));
}

}  // namespace kelvrn::platform
