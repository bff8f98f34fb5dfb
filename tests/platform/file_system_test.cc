#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "services/failure.h"

namespace kelvrn::platform {
namespace {

TEST(FileSystem, NoSpaceIsDiskFull) {
  // /dev/full refuses every write with ENOSPC.
  const int handle = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (handle < 0) GTEST_SKIP() << "no /dev/full here";
  const std::string bytes(600, 'x');
  try {
    WriteAll(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ADD_FAILURE() << "the write was taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kDiskFull);
  }
  close(handle);
}

TEST(FileSystem, DevicesAreNotFilesToRead) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    try {
      close(OpenRegularFile(device, false, FileRequest::kOpenForReading));
      ADD_FAILURE() << device << " was opened";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kPathFileAccessError) << device;
    }
  }
}

}  // namespace
}  // namespace kelvrn::platform
