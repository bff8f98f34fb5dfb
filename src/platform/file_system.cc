// The owners' moves and the kind of an unnamed refusal, the same on every
// platform; closing and abandoning are each platform's own.
#include "platform/file_system.h"

namespace kelvrn::platform {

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
  return *this;
}

Replacement::~Replacement() { AbandonReplacement(*this); }

Replacement::Replacement(Replacement&& other) noexcept
    : way(other.way),
      file(std::move(other.file)),
      target_path(std::move(other.target_path)),
      temporary_path(std::move(other.temporary_path)),
      pending(std::move(other.pending)),
      permission_bits(other.permission_bits),
      signal_slot(std::exchange(other.signal_slot, -1)) {
  other.temporary_path.clear();
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this == &other) return *this;
  AbandonReplacement(*this);
  way = other.way;
  file = std::move(other.file);
  target_path = std::move(other.target_path);
  temporary_path = std::move(other.temporary_path);
  other.temporary_path.clear();
  pending = std::move(other.pending);
  permission_bits = other.permission_bits;
  signal_slot = std::exchange(other.signal_slot, -1);
  return *this;
}

}  // namespace kelvrn::platform
