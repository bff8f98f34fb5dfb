#include "platform/windows/file_errors.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/system_errors.h"

namespace kelvrn::platform::windows {

FailureKind FailureKindOf(unsigned long error, FileRequest request) {
  if (request == FileRequest::kLength) return OtherRefusalKind(request);
  const bool opening = request == FileRequest::kOpenForReading ||
                       request == FileRequest::kOpenRecords ||
                       request == FileRequest::kOpenForWriting;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return request == FileRequest::kOpenForReading ? FailureKind::kFileNotFound
                                                     : FailureKind::kPathNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return FailureKind::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return FailureKind::kPathFileAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return FailureKind::kPermissionDenied;
    case ERROR_CANNOT_MAKE:
      return opening ? FailureKind::kTooManyFiles : FailureKind::kPathFileAccessError;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FailureKind::kDeviceUnavailable;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_SEM_TIMEOUT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FailureKind::kDeviceIoError;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return FailureKind::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return FailureKind::kBadFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureKind::kOutOfMemory;
    default:
      break;
  }
  return OtherRefusalKind(request);
}

void RaiseFileError(unsigned long error, FileRequest request) {
  throw Failure(FailureKindOf(error, request));
}

}  // namespace kelvrn::platform::windows

namespace kelvrn::platform {

std::string_view DescribeSystemError(unsigned long error, char* buffer, std::size_t size) {
  if (size == 0) return {};
  char message[512];
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message,
                     sizeof(message), nullptr);
  // Without its closing full stop and line end.
  while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' ||
                        message[length - 1] == '.' || message[length - 1] == ' ')) {
    --length;
  }
  message[std::min<DWORD>(length, sizeof(message) - 1)] = '\0';
  const int written = length > 0 ? std::snprintf(buffer, size, "%s (error %lu)", message, error)
                                 : std::snprintf(buffer, size, "Windows error %lu", error);
  if (written < 0) return {};
  return std::string_view(buffer, std::min(static_cast<std::size_t>(written), size - 1));
}

}  // namespace kelvrn::platform
