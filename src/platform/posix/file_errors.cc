#include "platform/posix/file_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/file_system_internal.h"
#include "platform/system_errors.h"

namespace kelvrn::platform::posix {
namespace {

using enum FailureKind;
using enum LookUpStatus;

// One error number and what it means (ErrorMeaning).
struct ErrorRow {
  int error;
  ErrorMeaning meaning;
};

// A refusal with one kind for every request, that no look takes for more.
constexpr ErrorRow Refusal(int error, FailureKind kind) { return {error, {kind, kind, kind}}; }

constexpr ErrorRow kTable[] = {
    // A missing entry: a reading open's file; for the rest a directory on
    // the way (or the file went away meanwhile).
    {ENOENT, {kFileNotFound, kPathNotFound, kPathNotFound, kMissing, kMissing}},
    {ENOTDIR, {kPathNotFound, kPathNotFound, kPathNotFound, kNotADirectory, kNotADirectory}},
    Refusal(ELOOP, kPathNotFound),
    // Access refused; a directory that may be searched but not read has
    // no list, and only names spelled exactly are found in it.
    {EACCES,
     {kPathFileAccessError, kPathFileAccessError, kPathFileAccessError, kFailed, kNotListable}},
    {EPERM,
     {kPathFileAccessError, kPathFileAccessError, kPathFileAccessError, kFailed, kNotListable}},
    Refusal(EISDIR, kPathFileAccessError),
    Refusal(ENXIO, kPathFileAccessError),
    Refusal(ENODEV, kPathFileAccessError),
    Refusal(ETXTBSY, kPathFileAccessError),
    Refusal(EBUSY, kPathFileAccessError),
    Refusal(EROFS, kPermissionDenied),   // write protection
    Refusal(EAGAIN, kPermissionDenied),  // a lock or lease held by another program
    Refusal(ENOSPC, kDiskFull),
    Refusal(EDQUOT, kDiskFull),
    Refusal(EFBIG, kDiskFull),
    Refusal(ENAMETOOLONG, kBadFileName),
    Refusal(EIO, kDeviceIoError),
    Refusal(ENOMEM, kOutOfMemory),
};

const ErrorRow* RowOf(int error) {
  const auto row = std::find_if(std::begin(kTable), std::end(kTable),
                                [error](const ErrorRow& r) { return r.error == error; });
  return row == std::end(kTable) ? nullptr : row;
}

}  // namespace

FailureKind FailureKindOf(int error, FileRequest request) {
  const ErrorRow* row = RowOf(error);
  return KindOfRefusal(row == nullptr ? nullptr : &row->meaning, request);
}

LookUp LookUpOf(int error, LookAt at, FileRequest request, const char* call,
                std::string_view path) {
  if (error == 0) return LookUp{};
  const ErrorRow* row = RowOf(error);
  const LookUpStatus status = LookUpStatusOf(row == nullptr ? nullptr : &row->meaning, at);
  if (status != kFailed) return LookUp{status};
  return LookUp{kFailed, Failure(FailureKindOf(error, request), static_cast<unsigned long>(error),
                                 call, path)};
}

void RaiseFileError(int error, FileRequest request, const char* call, std::string_view file) {
  throw Failure(FailureKindOf(error, request), static_cast<unsigned long>(error), call, file);
}

void RaiseFileError(int error, FileRequest request, const char* call,
                    const std::shared_ptr<const std::string>& file) {
  throw Failure(FailureKindOf(error, request), static_cast<unsigned long>(error), call, file);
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
