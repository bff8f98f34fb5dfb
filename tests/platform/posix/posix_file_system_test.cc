// The POSIX file system through its system-call table: the error-number
// table row by row, and calls failed or cut short inside this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/file_system_internal.h"
#include "platform/posix/file_errors.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "platform/system_errors.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

using posix::FailureKindOf;
using posix::LookUpOf;
using posix::SystemCall;
using posix::SystemCalls;
using testing::KindOf;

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

// The same table gives what a look at an entry (lstat) and at a list
// (opendir, readdir) makes of each error; any other is the refusal, named.
TEST(LookUpOf, EachErrorAsAnEntryAndAsAList) {
  using enum LookUpStatus;
  struct Row {
    int error;
    LookUpStatus entry;
    LookUpStatus list;
  };
  const Row rows[] = {
      {0, kFound, kFound},
      {ENOENT, kMissing, kMissing},
      {ENOTDIR, kNotADirectory, kNotADirectory},
      {EACCES, kFailed, kNotListable},  // searched but not listed
      {EPERM, kFailed, kNotListable},
      {ELOOP, kFailed, kFailed},
      {EIO, kFailed, kFailed},
      {EMFILE, kFailed, kFailed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        LookUpOf(row.error, LookAt::kEntry, FileRequest::kOpenForReading, "lstat", "/x").status,
        row.entry)
        << std::strerror(row.error);
    EXPECT_EQ(
        LookUpOf(row.error, LookAt::kList, FileRequest::kOpenForReading, "opendir", "/x").status,
        row.list)
        << std::strerror(row.error);
  }
  const LookUp failed = LookUpOf(EIO, LookAt::kList, FileRequest::kOpenForWriting, "readdir", "/d");
  EXPECT_EQ(failed.failure.kind(), FailureKind::kDeviceIoError);
  EXPECT_EQ(failed.failure.system_error(), static_cast<unsigned long>(EIO));
  EXPECT_EQ(failed.failure.call(), std::string("readdir"));
  EXPECT_EQ(failed.failure.file(), "/d");
}

TEST(DescribeSystemError, TheSystemsMessageAndTheNumber) {
  char buffer[128];
  EXPECT_EQ(DescribeSystemError(ENOSPC, buffer, sizeof(buffer)),
            "No space left on device (errno 28)");
  EXPECT_EQ(DescribeSystemError(ENOENT, buffer, sizeof(buffer)),
            "No such file or directory (errno 2)");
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
// Replaces the file with `bytes`; the way it was replaced.
ReplacementWay Replace(const std::string& path, const std::string& bytes) {
  Replacement replacement = BeginReplacement(path);
  const ReplacementWay way = WayOf(replacement);
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CommitReplacement(replacement);
  return way;
}

// What a refusal names: the call, the file it was about and the error, as
// the system gave them.
TEST_F(PosixFileSystem, RefusalsNameTheCallTheFileAndTheError) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  struct Case {
    SystemCall failed;  // kCount: none, the refusal is the system's own
    int error;
    std::function<void()> action;
    const char* call;
    std::string file;
  };
  const Case cases[] = {
      {SystemCall::kCount, ENOENT,
       [&] {
         OpenRegularFile(dir_.File("none"), MissingFile::kFail, FileRequest::kOpenForReading);
       },
       "open", dir_.File("none")},
      {SystemCall::kFstat, EIO,
       [&] { OpenRegularFile(path, MissingFile::kFail, FileRequest::kOpenForReading); }, "fstat",
       path},
      {SystemCall::kLstat, EIO,
       [&] {
         throw FindDosName({"kelvrn.dat"}, DiskDirectoryView(FileRequest::kOpenForReading),
                           dir_.path())
             .failure;
       },
       "lstat", path},
      // The new file has no name while it is written: its directory names it
      // (a build without unnamed files: the temporary's name).
      {SystemCall::kWrite, ENOSPC, [&] { Replace(path, "NEW\r\n"); }, "write",
       posix::kBuiltWithUnnamedFiles ? dir_.path() : dir_.File(".kelvrn.dat.")},
      {SystemCall::kRename, EIO, [&] { Replace(path, "NEW\r\n"); }, "rename", path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    if (c.failed != SystemCall::kCount) FailFirst(c.failed, c.error);
    try {
      c.action();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.call(), std::string(c.call));
      std::string file(failure.file());
      // A named temporary ends in six letters of its own.
      if (!posix::kBuiltWithUnnamedFiles && c.failed == SystemCall::kWrite && file.size() > 6) {
        file.resize(file.size() - 6);
      }
      EXPECT_EQ(file, c.file);
      EXPECT_EQ(failure.system_error(), static_cast<unsigned long>(c.error));
    }
    SystemCalls().hook = nullptr;
  }
  EXPECT_EQ(testing::ReadBytes(path), "OLD\r\n");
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
    // Only an unnamed new file is linked.
    if (call == SystemCall::kLinkAt && !posix::kBuiltWithUnnamedFiles) continue;
    FailFirst(call, EINTR);
    Replace(path, std::string("NEW ") + posix::SystemCallName(call) + "\r\n");
    EXPECT_TRUE(failed_once) << posix::SystemCallName(call);
    EXPECT_EQ(testing::ReadBytes(path), std::string("NEW ") + posix::SystemCallName(call) + "\r\n");
  }
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
}

// The old file of the tests that rewrite in place: longer than any new
// contents, and with a second hard link, so that a rename would lose it.
constexpr char kLongOldFile[] =
    "OLD CALLER WITH A LONG NAME\r\n 1 \r\n/srv/a/long/data/path\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 "
    "\r\n";
constexpr char kNewLines[] = "ANNA JONES\r\n 2 \r\n/bbs\r\n";

// Refuses every open of an anonymous file with refused_tmpfile_error.
int refused_tmpfile_error = 0;
int RefuseAnonymousFiles(const char* name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = refused_tmpfile_error;
    return -1;
  }
  return open(name, flags, mode);
}

TEST_F(PosixFileSystem, WithoutAnonymousFilesANamedTemporaryServes) {
  // EOPNOTSUPP: a file system without them; EISDIR: a kernel that does not
  // know the flag (it opens the directory); EINVAL: a flag it refuses.
  const std::string path = dir_.File("kelvrn.dat");
  for (const int error : {EOPNOTSUPP, EISDIR, EINVAL}) {
    SCOPED_TRACE(std::strerror(error));
    testing::WriteBytes(path, "OLD\r\n");
    refused_tmpfile_error = error;
    SystemCalls().open = RefuseAnonymousFiles;
    Replacement replacement = BeginReplacement(path);
    EXPECT_EQ(WayOf(replacement), ReplacementWay::kRename);
    // While it is written, the temporary has its name beside the file.
    const std::vector<std::string> during = testing::DirectoryEntries(dir_.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".kelvrn.dat.", 0), 0u) << during[0];
    WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(kNewLines),
                     std::strlen(kNewLines));
    CommitReplacement(replacement);
    EXPECT_EQ(testing::ReadBytes(path), kNewLines);
    EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  }
  // Abandoned (by the owner going): no temporary left, the old file kept.
  { const Replacement dropped = BeginReplacement(path); }
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  EXPECT_EQ(testing::ReadBytes(path), kNewLines);
  // Any other refusal holds for a named temporary too: no fallback.
  if (posix::kBuiltWithUnnamedFiles) {
    refused_tmpfile_error = ENOSPC;
    EXPECT_EQ(KindOf([&] { Replace(path, kNewLines); }), "disk full");
  }
}

TEST_F(PosixFileSystem, AnAnonymousFileHasNoNameUntilItIsComplete) {
  if (!posix::kBuiltWithUnnamedFiles) GTEST_SKIP() << "built without O_TMPFILE";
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

class InPlace : public PosixFileSystem {
 protected:
  void SetUp() override {
    path_ = dir_.File("kelvrn.dat");
    testing::WriteBytes(path_, kLongOldFile);
    ASSERT_EQ(link(path_.c_str(), dir_.File("second").c_str()), 0);
  }
  std::string path_;
};

TEST_F(InPlace, TheOldFileIsCutAtTheNewLines) {
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  EXPECT_EQ(Replace(path_, kNewLines), ReplacementWay::kInPlace);
  EXPECT_EQ(testing::ReadBytes(path_), kNewLines);
  EXPECT_EQ(testing::ReadBytes(dir_.File("second")), kNewLines);
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// How many bytes the first write takes before the next one is refused
// with EFBIG (the file-size limit), and what the file then holds.
std::size_t first_write_takes = 0;
ssize_t WriteThenLimit(int fd, const void* bytes, size_t size, off_t position) {
  static int calls = 0;
  if (position == 0) calls = 0;
  if (calls++ > 0 || first_write_takes == 0) {
    errno = EFBIG;
    return -1;
  }
  return pwrite(fd, bytes, std::min(size, first_write_takes), position);
}

TEST_F(InPlace, AWriteRefusedPartWayLeavesOnlyWhatWasWritten) {
  struct Case {
    std::size_t takes;
    std::string left;
  };
  const Case cases[] = {
      {5, std::string(kNewLines, 5)},  // "ANNA " and no old byte after it
      {20, std::string(kNewLines, 20)},
      {0, kLongOldFile},  // nothing written: the old file as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.takes);
    testing::WriteBytes(path_, kLongOldFile);
    first_write_takes = c.takes;
    SystemCalls().pwrite = WriteThenLimit;
    EXPECT_EQ(KindOf([&] { Replace(path_, kNewLines); }), "disk full");
    EXPECT_EQ(testing::ReadBytes(path_), c.left);
  }
}

// A file descriptor of its own that holds the file's lock, as another run
// rewriting it would; let go by the poll of the waiting run when it has
// waited `let_go_after` times (-1: never).
int holder = -1;
int polls = 0;
int let_go_after = -1;
int CountedPause(pollfd*, nfds_t, int) {
  if (++polls == let_go_after) {
    close(holder);
    holder = -1;
  }
  return 0;  // no real pause: the wait is counted, not timed
}

TEST_F(InPlace, ARunWaitsForTheLockThenGivesUp) {
  for (const int let_go : {3, -1}) {
    SCOPED_TRACE(let_go);
    testing::WriteBytes(path_, kLongOldFile);
    holder = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    polls = 0;
    let_go_after = let_go;
    SystemCalls().poll = CountedPause;
    const std::string kind = KindOf([&] { Replace(path_, kNewLines); });
    if (let_go > 0) {
      EXPECT_EQ(kind, "none");
      EXPECT_EQ(polls, let_go);
      EXPECT_EQ(testing::ReadBytes(path_), kNewLines);
    } else {
      // A lock held by another program: permission denied, the old file
      // untouched, after a bounded wait.
      EXPECT_EQ(kind, "permission denied");
      EXPECT_GT(polls, 100);
      EXPECT_EQ(testing::ReadBytes(path_), kLongOldFile);
    }
    if (holder >= 0) close(holder);
  }
}

// Another run's rename puts a new file under the name at the chosen call:
// right after this run's open, or while it waits for the lock. The new
// file has a second link of its own when it too is rewritten in place.
std::string replaced_path;
std::string others_file;
SystemCall replace_at = SystemCall::kCount;
bool others_linked = false;
bool replaced = false;
void ReplaceByAnotherRun(SystemCall call) {
  if (call != replace_at || replaced) return;
  replaced = true;
  testing::WriteBytes(others_file, "ANOTHER RUN'S LINES\r\n");
  if (others_linked) link(others_file.c_str(), (others_file + ".link").c_str());
  rename(others_file.c_str(), replaced_path.c_str());
}
int OpenThenReplaced(const char* name, int flags, mode_t mode) {
  const int fd = open(name, flags, mode);
  if ((flags & O_ACCMODE) == O_WRONLY && (flags & O_TMPFILE) != O_TMPFILE) {
    ReplaceByAnotherRun(SystemCall::kOpen);
  }
  return fd;
}
int LockThenReplaced(int fd, int operation) {
  ReplaceByAnotherRun(SystemCall::kFlock);
  return flock(fd, operation);
}

TEST_F(InPlace, AFileReplacedByAnotherRunIsOpenedAgain) {
  struct Case {
    SystemCall at;
    bool second_link;  // the old file's: this run rewrites in place
  };
  // Replaced between the open and the look at the old file, which then has
  // no link left, or one link less; or while the lock is waited for.
  const Case cases[] = {
      {SystemCall::kOpen, false}, {SystemCall::kOpen, true}, {SystemCall::kFlock, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(posix::SystemCallName(c.at)) + (c.second_link ? ", linked" : ""));
    std::filesystem::remove(dir_.File("second"));
    std::filesystem::remove(dir_.File("others.link"));
    testing::WriteBytes(path_, kLongOldFile);
    if (c.second_link) {
      ASSERT_EQ(link(path_.c_str(), dir_.File("second").c_str()), 0);
    }
    replaced_path = path_;
    others_file = dir_.File("others");
    replace_at = c.at;
    others_linked = c.second_link;
    replaced = false;
    SystemCalls().open = OpenThenReplaced;
    SystemCalls().flock = LockThenReplaced;
    Replace(path_, kNewLines);
    EXPECT_TRUE(replaced);
    // The lines went to the file that has the name now, not to the one
    // that lost it.
    EXPECT_EQ(testing::ReadBytes(path_), kNewLines);
    if (c.second_link) {
      EXPECT_EQ(testing::ReadBytes(dir_.File("second")), kLongOldFile);
    }
    posix::ResetSystemCalls();
  }
}

// Runs `body` in a forked child with the run's signal guard; returns the
// signal that ended it, or 0.
int SignalThatEnded(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    BeginRunProtection();
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

int signal_after_write = 0;
ssize_t WriteThenSignal(int fd, const void* bytes, size_t size, off_t position) {
  const ssize_t put = pwrite(fd, bytes, size, position);
  kill(getpid(), signal_after_write);
  return put;
}

TEST_F(InPlace, EndSignalsWaitFromTheWriteToTheCut) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    testing::WriteBytes(path_, kLongOldFile);
    signal_after_write = signal_number;
    EXPECT_EQ(SignalThatEnded([&] {
                SystemCalls().pwrite = WriteThenSignal;
                Replace(path_, kNewLines);
              }),
              signal_number);
    EXPECT_EQ(testing::ReadBytes(path_), kNewLines);
  }
}

TEST_F(PosixFileSystem, ARefusedChownRewritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes a file of another owner";
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, kLongOldFile);
  ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // A file system that will not give the new file the old one's owner.
  SystemCalls().fchown = [](int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
  };
  Replace(path, kNewLines);
  EXPECT_EQ(testing::ReadBytes(path), kNewLines);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
}

TEST_F(PosixFileSystem, ARunAsRootKeepsAnotherUsersFileByRename) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes a file of another owner";
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, kLongOldFile);
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(Replace(path, kNewLines), ReplacementWay::kRename);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 4322u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::ReadBytes(path), kNewLines);
}

bool linked_by_descriptor = false;
int LinkWithoutProc(int from_directory, const char* from, int to_directory, const char* to,
                    int flags) {
  if (std::strncmp(from, "/proc/", 6) == 0) {
    errno = ENOENT;  // no /proc mounted
    return -1;
  }
  if ((flags & AT_EMPTY_PATH) != 0 && from[0] == '\0') {
    // The link by descriptor (a privilege of its own): made here through
    // this test's /proc, so that it works for any user.
    linked_by_descriptor = true;
    const std::string entry = "/proc/self/fd/" + std::to_string(from_directory);
    return linkat(AT_FDCWD, entry.c_str(), to_directory, to, AT_SYMLINK_FOLLOW);
  }
  return linkat(from_directory, from, to_directory, to, flags);
}

TEST_F(PosixFileSystem, WithoutProcTheNewFileIsLinkedByItsDescriptor) {
  if (!posix::kBuiltWithUnnamedFiles || !posix::kBuiltWithLinkByDescriptor) {
    GTEST_SKIP() << "built without O_TMPFILE or AT_EMPTY_PATH";
  }
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  SystemCalls().linkat = LinkWithoutProc;
  Replace(path, kNewLines);
  EXPECT_TRUE(linked_by_descriptor);
  EXPECT_EQ(testing::ReadBytes(path), kNewLines);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
}

TEST_F(PosixFileSystem, SigtermRemovesTheNamedTemporary) {
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  EXPECT_EQ(SignalThatEnded([&] {
              refused_tmpfile_error = EOPNOTSUPP;
              SystemCalls().open = RefuseAnonymousFiles;
              const Replacement replacement = BeginReplacement(path);
              if (testing::DirectoryEntries(dir_.path()).size() != 2) _exit(1);
              raise(SIGTERM);
            }),
            SIGTERM);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  EXPECT_EQ(testing::ReadBytes(path), "OLD\r\n");
}

// Sets the times of `path` back by ten minutes: older than any run.
void MakeOld(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const timespec times[2] = {{info.st_atime - 600, 0}, {info.st_mtime - 600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(PosixFileSystem, TheSweepRemovesOnlyTemporaries) {
  // ".kelvrn.dat." and six letters or digits: what a crashed run leaves.
  const std::vector<std::string> temporaries = {".kelvrn.dat.Ab3dE9", ".kelvrn.dat.zzzzzz",
                                                ".kelvrn.dat.000000", ".kelvrn.dat.ZZZZZZ"};
  // Names of the user's own that only look like one.
  const std::vector<std::string> kept = {
      ".kelvrn.dat.my-bk1",    ".kelvrn.dat.backup2024", ".kelvrn.dat.Ab3dE",
      ".kelvrn.dat.Ab3dE9x",   ".kelvrn.dat.Ab3d_9",     ".kelvrn.dat.Ab3dE ",
      ".kelvrn.dat.Ab3d.9",    ".kelvrn.daX.Ab3dE9",     "-kelvrn.dat.Ab3dE9",
      ".kelvrn.dat-Ab3dE9",    "kelvrn.dat.Ab3dE9",      ".kelvrn.dat..Ab3dE",
      ".KELVRN.DAT.Ab3dE9",    ".kelvrn.dat.Ab3dE9.",    "..kelvrn.dat.Ab3dE9",
      ".kelvrn.dat.Ab3dE\xE9", ".kelvrn.dat.",           ".kelvrn.dat"};
  const std::string path = dir_.File("kelvrn.dat");
  testing::WriteBytes(path, "OLD\r\n");
  for (const std::vector<std::string>* names : {&temporaries, &kept}) {
    for (const std::string& name : *names) {
      testing::WriteBytes(dir_.File(name), "X");
      MakeOld(dir_.File(name));
    }
  }
  Replace(path, kNewLines);
  for (const std::string& name : temporaries)
    EXPECT_FALSE(testing::Exists(dir_.File(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(testing::Exists(dir_.File(name))) << name;
}

}  // namespace
}  // namespace kelvrn::platform
