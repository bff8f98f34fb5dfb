// Failure: the one condition that an operation raises when it cannot do its
// work. It carries a kind; the kind is never shown on the report screens
// (the failure report decides what the user sees from the step code alone),
// it exists for tests and for the last-resort message.
//
// This is the lowest level of the system: the platform layer raises these
// kinds, and everything above it catches them. It includes nothing of the
// system's own.
#ifndef KELVRN_FAILURE_FAILURE_H_
#define KELVRN_FAILURE_FAILURE_H_

#include <exception>

namespace kelvrn {

enum class FailureKind {
  // Text values and numbers from text.
  kIllegalArgument,
  kOutOfMemory,
  kOverflow,
  kTypeMismatch,
  // Opening files.
  kBadFileNameOrNumber,
  kBadFileName,
  kDeviceUnavailable,
  kFileAlreadyOpen,
  kPathNotFound,
  kPermissionDenied,
  kPathFileAccessError,
  kFileNotFound,
  kTooManyFiles,
  // Reading and writing files.
  kInputPastEndOfFile,
  kBadFileMode,
  kDiskFull,
  kDeviceIoError,
  // Records of the user control file.
  kBadRecordNumber,
};

// A short English name of the kind, e.g. "input past end of file".
const char* FailureKindName(FailureKind kind);

class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind) : kind_(kind) {}
  FailureKind kind() const { return kind_; }
  const char* what() const noexcept override { return FailureKindName(kind_); }

 private:
  FailureKind kind_;
};

}  // namespace kelvrn

#endif  // KELVRN_FAILURE_FAILURE_H_
