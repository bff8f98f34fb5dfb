// Failure: the one condition that an operation raises when it cannot do its
// work. It carries a kind and, when the operating system refused a call,
// what was refused: the system's error number, the call's name and the file
// it was about. None of it is ever shown on the report screens (the failure
// report decides what the user sees from the step code alone); it exists
// for tests and for the last-resort message.
//
// This is the lowest level of the system: the platform layer raises these
// kinds, and everything above it catches them. It includes nothing of the
// system's own.
#ifndef KELVRN_FAILURE_FAILURE_H_
#define KELVRN_FAILURE_FAILURE_H_

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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
  // A failure of the system's own rules: the kind alone. It allocates
  // nothing, so that it can be raised when memory has run out.
  explicit Failure(FailureKind kind) noexcept : kind_(kind) {}

  // A refusal of the operating system: its error number (0 when the call
  // gave none, as a write that takes no byte), the name of the call (a text
  // that lasts as long as the program, e.g. "openat"), and the file it was
  // about ("" for none). The file's name is kept once and shared by the
  // copies; when there is no memory left for it, the failure goes without
  // it.
  Failure(FailureKind kind, unsigned long system_error, const char* call,
          std::string_view file) noexcept;
  // The same with a file's name that is kept already.
  Failure(FailureKind kind, unsigned long system_error, const char* call,
          std::shared_ptr<const std::string> file) noexcept
      : kind_(kind), system_error_(system_error), call_(call), file_(std::move(file)) {}

  FailureKind kind() const noexcept { return kind_; }
  unsigned long system_error() const noexcept { return system_error_; }
  // "" when no call of the system is behind the failure.
  const char* call() const noexcept { return call_; }
  std::string_view file() const noexcept {
    return file_ ? std::string_view(*file_) : std::string_view();
  }
  const char* what() const noexcept override { return FailureKindName(kind_); }

 private:
  FailureKind kind_;
  unsigned long system_error_ = 0;
  const char* call_ = "";
  std::shared_ptr<const std::string> file_;
};

}  // namespace kelvrn

#endif  // KELVRN_FAILURE_FAILURE_H_
