#include "platform/windows/file_errors.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

#include "platform/file_system_internal.h"
#include "platform/system_errors.h"

namespace kelvrn::platform::windows {
namespace {

using enum FailureKind;
using enum LookUpStatus;

// One error code: its kind for each request (the length of a file aside),
// and what each look makes of it (kFailed: the refusal stands).
// One error number and what it means (ErrorMeaning).
struct ErrorRow {
  unsigned long error;
  ErrorMeaning meaning;
};

// A refusal with one kind for every request, that no look takes for more.
constexpr ErrorRow Refusal(unsigned long error, FailureKind kind) {
  return {error, {kind, kind, kind}};
}

// What is not there, with one kind for every request: a look finds it
// missing.
constexpr ErrorRow NotThere(unsigned long error, FailureKind kind) {
  return {error, {kind, kind, kind, kMissing, kMissing}};
}

constexpr ErrorRow kTable[] = {
    // A missing file: a reading open's file not found; for the rest it
    // went away meanwhile. A search that finds no entry at all has an
    // empty list.
    {ERROR_FILE_NOT_FOUND, {kFileNotFound, kPathNotFound, kPathNotFound, kMissing, kFound}},
    NotThere(ERROR_PATH_NOT_FOUND, kPathNotFound),
    Refusal(ERROR_BAD_PATHNAME, kPathNotFound),
    {ERROR_DIRECTORY,
     {kPathNotFound, kPathNotFound, kPathNotFound, kNotADirectory, kNotADirectory}},
    // Access refused; a directory that may not be listed finds only names
    // spelled exactly.
    {ERROR_ACCESS_DENIED,
     {kPathFileAccessError, kPathFileAccessError, kPathFileAccessError, kFailed, kNotListable}},
    // Sharing or lock terms; write protection.
    Refusal(ERROR_SHARING_VIOLATION, kPermissionDenied),
    Refusal(ERROR_LOCK_VIOLATION, kPermissionDenied),
    Refusal(ERROR_WRITE_PROTECT, kPermissionDenied),
    // The directory takes no new entry.
    {ERROR_CANNOT_MAKE, {kTooManyFiles, kTooManyFiles, kPathFileAccessError}},
    // A drive, a network path or a share that is not there: nothing is
    // found on it; an open that meets one is refused as DOS refuses a name
    // on a drive that does not exist.
    NotThere(ERROR_INVALID_DRIVE, kDeviceUnavailable),
    Refusal(ERROR_BAD_UNIT, kDeviceUnavailable),
    NotThere(ERROR_BAD_NETPATH, kDeviceUnavailable),
    NotThere(ERROR_BAD_NET_NAME, kDeviceUnavailable),
    // A device's errors.
    Refusal(ERROR_NOT_READY, kDeviceIoError),
    Refusal(ERROR_CRC, kDeviceIoError),
    Refusal(ERROR_SEEK, kDeviceIoError),
    Refusal(ERROR_SECTOR_NOT_FOUND, kDeviceIoError),
    Refusal(ERROR_WRITE_FAULT, kDeviceIoError),
    Refusal(ERROR_READ_FAULT, kDeviceIoError),
    Refusal(ERROR_SEM_TIMEOUT, kDeviceIoError),
    Refusal(ERROR_GEN_FAILURE, kDeviceIoError),
    Refusal(ERROR_IO_DEVICE, kDeviceIoError),
    Refusal(ERROR_HANDLE_DISK_FULL, kDiskFull),
    Refusal(ERROR_DISK_FULL, kDiskFull),
    Refusal(ERROR_INVALID_NAME, kBadFileName),
    Refusal(ERROR_FILENAME_EXCED_RANGE, kBadFileName),
    Refusal(ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory),
    Refusal(ERROR_OUTOFMEMORY, kOutOfMemory),
};

const ErrorRow* RowOf(unsigned long error) {
  const auto row = std::find_if(std::begin(kTable), std::end(kTable),
                                [error](const ErrorRow& r) { return r.error == error; });
  return row == std::end(kTable) ? nullptr : row;
}

// The failure of `error`, naming the file as Windows users write it; one
// without the file when there is no memory for its name.
Failure FailureOf(unsigned long error, FileRequest request, const char* call,
                  std::string_view file) {
  const FailureKind kind = FailureKindOf(error, request);
  try {
    return Failure(kind, error, call, WindowsSpelling(file));
  } catch (const std::bad_alloc&) {
    return Failure(kind, error, call, std::string_view());
  }
}

}  // namespace

FailureKind FailureKindOf(unsigned long error, FileRequest request) {
  const ErrorRow* row = RowOf(error);
  return KindOfRefusal(row == nullptr ? nullptr : &row->meaning, request);
}

LookUp LookUpOf(unsigned long error, LookAt at, FileRequest request, const char* call,
                std::string_view path) {
  if (error == 0) return LookUp{};
  const ErrorRow* row = RowOf(error);
  const LookUpStatus status = LookUpStatusOf(row == nullptr ? nullptr : &row->meaning, at);
  if (status != kFailed) return LookUp{status};
  return LookUp{kFailed, FailureOf(error, request, call, path)};
}

std::string WindowsSpelling(std::string_view path) {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  std::string spelled(path);
  std::replace(spelled.begin(), spelled.end(), '/', '\\');
  return spelled;
}

void RaiseFileError(unsigned long error, FileRequest request, const char* call,
                    std::string_view file) {
  throw FailureOf(error, request, call, file);
}

void RaiseFileError(unsigned long error, FileRequest request, const char* call,
                    const std::shared_ptr<const std::string>& file) {
  throw Failure(FailureKindOf(error, request), error, call, file);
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
