// The POSIX file system through its system-call table: the error-number
// table row by row, and calls failed or cut short inside this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/file_system.h"
#include "platform/posix/file_errors.h"
#include "platform/posix/system_calls.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

using posix::FailureKindOf;
using posix::SystemCall;
using posix::SystemCalls;

class PosixFileSystem : public ::testing::Test {
 protected:
  void TearDown() override { posix::ResetSystemCalls(); }
  testing::TempDir dir_;
};

TEST(FailureKindOf, EveryRowOfTheTable) {
  using enum FileRequest;
  using enum FailureKind;
  struct Row {
    int error;
    FileRequest request;
    FailureKind kind;
  };
  const Row rows[] = {
      {ENOENT, kOpenForReading, kFileNotFound},
      {ENOENT, kOpenRecords, kPathNotFound},
      {ENOENT, kOpenForWriting, kPathNotFound},
      {ENOENT, kClose, kPathNotFound},
      {ENOTDIR, kOpenForReading, kPathNotFound},
      {ELOOP, kOpenForWriting, kPathNotFound},
      {EACCES, kOpenForReading, kPathFileAccessError},
      {EACCES, kOpenForWriting, kPathFileAccessError},
      {EPERM, kClose, kPathFileAccessError},
      {EISDIR, kOpenForWriting, kPathFileAccessError},
      {ENXIO, kOpenForReading, kPathFileAccessError},
      {ENODEV, kOpenRecords, kPathFileAccessError},
      {ETXTBSY, kOpenForWriting, kPathFileAccessError},
      {EBUSY, kWrite, kPathFileAccessError},
      {EROFS, kOpenForWriting, kPermissionDenied},
      {EROFS, kOpenRecords, kPermissionDenied},
      {EAGAIN, kOpenForReading, kPermissionDenied},
      {ENOSPC, kWrite, kDiskFull},
      {ENOSPC, kClose, kDiskFull},
      {EDQUOT, kWrite, kDiskFull},
      {EDQUOT, kOpenForWriting, kDiskFull},
      {EFBIG, kWrite, kDiskFull},
      {ENAMETOOLONG, kOpenForReading, kBadFileName},
      {ENAMETOOLONG, kOpenForWriting, kBadFileName},
      {EIO, kRead, kDeviceIoError},
      {EIO, kWrite, kDeviceIoError},
      {EIO, kOpenForReading, kDeviceIoError},
      {ENOMEM, kOpenForReading, kOutOfMemory},
      {ENOMEM, kRead, kOutOfMemory},
      // The request's other refusal.
      {EMFILE, kOpenForReading, kFileNotFound},
      {ENFILE, kOpenForReading, kFileNotFound},
      {EMFILE, kOpenForWriting, kTooManyFiles},
      {ENFILE, kOpenForWriting, kTooManyFiles},
      {EMFILE, kOpenRecords, kPathFileAccessError},
      {EINVAL, kRead, kPathFileAccessError},
      {EBADF, kWrite, kPathFileAccessError},
      {EBADF, kClose, kPathFileAccessError},
      // The length of a file: always a bad record number.
      {EIO, kLength, kBadRecordNumber},
      {EBADF, kLength, kBadRecordNumber},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureKindOf(row.error, row.request), row.kind)
        << std::strerror(row.error) << " request " << static_cast<int>(row.request);
  }
}

// The kind that `action` raises, or "none".
template <typename Action>
std::string KindOf(Action action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "none";
}

// Fails the first call of `which` with `error`; every other call runs.
SystemCall failed_call = SystemCall::kCount;
int failed_error = 0;
bool failed_once = false;
int FailOnce(SystemCall call, long) {
  if (call != failed_call || failed_once) return 0;
  failed_once = true;
  return failed_error;
}
void FailFirst(SystemCall call, int error) {
  failed_call = call;
  failed_error = error;
  failed_once = false;
  SystemCalls().hook = FailOnce;
}

TEST_F(PosixFileSystem, ACurrentDirectoryThatCannotBeHad) {
  struct Case {
    int error;
    const char* kind;
  };
  const Case cases[] = {
      {ENOENT, "path not found"},  // removed meanwhile
      {ERANGE, "bad file name"},   // longer than the longest path
      {EACCES, "path/file access error"},
      {EIO, "device I/O error"},
  };
  for (const Case& c : cases) {
    FailFirst(SystemCall::kGetcwd, c.error);
    EXPECT_EQ(KindOf([] { CurrentDirectory(); }), c.kind) << std::strerror(c.error);
  }
  SystemCalls().hook = nullptr;
  EXPECT_EQ(CurrentDirectory(), std::filesystem::current_path().string());
}

TEST_F(PosixFileSystem, DevicesAreNotFilesToRead) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    EXPECT_EQ(
        KindOf([&] { OpenRegularFile(device, MissingFile::kFail, FileRequest::kOpenForReading); }),
        "path/file access error")
        << device;
  }
}

// Writes `bytes` through a replacement of dir/kelvrn.dat and commits it.
void Replace(const std::string& path, const std::string& bytes) {
  Replacement replacement = BeginReplacement(path);
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CommitReplacement(replacement);
}

TEST_F(PosixFileSystem, WritesCutShortAreCarriedOnOrFail) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  // Every write takes two bytes at most: the rest follows in more writes.
  SystemCalls().write = [](int fd, const void* bytes, size_t size) {
    return write(fd, bytes, size < 2 ? size : 2);
  };
  Replace(path, "NEW CALLER\r\n");
  EXPECT_EQ(testing::ReadBytes(path), "NEW CALLER\r\n");

  // Cut short, then no space: disk full, the old file stays, nothing is left.
  SystemCalls().write = [](int fd, const void* bytes, size_t size) -> ssize_t {
    static bool first = true;
    if (!std::exchange(first, false)) {
      errno = ENOSPC;
      return -1;
    }
    return write(fd, bytes, size / 2);
  };
  EXPECT_EQ(KindOf([&] { Replace(path, "ANOTHER ONE\r\n"); }), "disk full");
  EXPECT_EQ(testing::ReadBytes(path), "NEW CALLER\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});

  // A write of nothing at all: the device takes no more.
  SystemCalls().write = [](int, const void*, size_t) -> ssize_t { return 0; };
  EXPECT_EQ(KindOf([&] { Replace(path, "X\r\n"); }), "disk full");
  EXPECT_EQ(testing::ReadBytes(path), "NEW CALLER\r\n");
}

TEST_F(PosixFileSystem, InterruptedCallsAreRetried) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  for (const SystemCall call :
       {SystemCall::kOpen, SystemCall::kWrite, SystemCall::kFdatasync, SystemCall::kLinkAt,
        SystemCall::kRename, SystemCall::kFchmod, SystemCall::kLstat, SystemCall::kFstat}) {
    FailFirst(call, EINTR);
    Replace(path, std::string("NEW ") + posix::SystemCallName(call) + "\r\n");
    EXPECT_TRUE(failed_once) << posix::SystemCallName(call);
    EXPECT_EQ(testing::ReadBytes(path), std::string("NEW ") + posix::SystemCallName(call) + "\r\n");
  }
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
}

TEST_F(PosixFileSystem, WithoutAnonymousFilesANamedTemporaryServes) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  // The first open is the old file's; the second asks for an anonymous file.
  SystemCalls().open = [](const char* name, int flags, mode_t mode) -> int {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return open(name, flags, mode);
  };
  Replacement replacement = BeginReplacement(path);
  EXPECT_EQ(replacement.way, ReplacementWay::kRename);
  // While it is written, the temporary has its name beside the file.
  const std::vector<std::string> during = testing::DirectoryEntries(dir_.path());
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".kelvrn.dat.", 0), 0u) << during[0];
  const std::string bytes = "NEW\r\n";
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CommitReplacement(replacement);
  EXPECT_EQ(testing::ReadBytes(path), "NEW\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  // Abandoned (by the owner going): no temporary left, the old file kept.
  { const Replacement dropped = BeginReplacement(path); }
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  EXPECT_EQ(testing::ReadBytes(path), "NEW\r\n");
}

TEST_F(PosixFileSystem, AnAnonymousFileHasNoNameUntilItIsComplete) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  Replacement replacement = BeginReplacement(path);
  const std::string bytes(3000, 'n');
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  // The rename refused: the linked name goes again, the old file stays.
  FailFirst(SystemCall::kRename, EIO);
  EXPECT_EQ(KindOf([&] { CommitReplacement(replacement); }), "device I/O error");
  EXPECT_EQ(testing::ReadBytes(path), "OLD\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
}

}  // namespace
}  // namespace kelvrn::platform
