// The file handle's moves and the kind of an unnamed refusal, the same on
// every platform; closing is each platform's own.
#include "platform/file_system.h"

#include "platform/file_system_internal.h"

namespace kelvrn::platform {

FailureKind KindOfRefusal(const ErrorMeaning* meaning, FileRequest request) {
  if (request == FileRequest::kLength || meaning == nullptr) return OtherRefusalKind(request);
  switch (request) {
    case FileRequest::kOpenForReading:
      return meaning->reading_open;
    case FileRequest::kOpenRecords:
    case FileRequest::kOpenForWriting:
      return meaning->other_open;
    default:
      return meaning->other;
  }
}

LookUpStatus LookUpStatusOf(const ErrorMeaning* meaning, LookAt at) {
  if (meaning == nullptr) return LookUpStatus::kFailed;
  return at == LookAt::kEntry ? meaning->entry : meaning->list;
}

FailureKind OtherRefusalKind(FileRequest request) {
  switch (request) {
    case FileRequest::kOpenForReading:
      return FailureKind::kFileNotFound;
    case FileRequest::kOpenForWriting:
      return FailureKind::kTooManyFiles;
    case FileRequest::kLength:
      return FailureKind::kBadRecordNumber;
    default:
      return FailureKind::kPathFileAccessError;
  }
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // The file held until now is closed by `dropped` going.
  const FileHandle dropped(std::exchange(native_, other.Release()));
  name_ = std::move(other.name_);
  return *this;
}

}  // namespace kelvrn::platform
