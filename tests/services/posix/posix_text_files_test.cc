// The file channels where only POSIX has the means to try them: a FIFO, the
// permission bits and the test users, the limits on descriptors and file
// sizes, symbolic links, signals, and every drive letter on the one root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "failure/failure.h"
#include "platform/process.h"
#include "services/text_files.h"
#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::KindOf;
using testing::ReadBytes;
using testing::TempDir;

void WriteFile(const std::string& path, const std::string& bytes) {
  testing::WriteBytes(path, bytes);
}

// A DOS-style name for a file of the scratch directory: backslash before the
// fixed name, as the host readers form it.
std::string DosName(const TempDir& dir, const std::string& name) {
  return dir.path() + "\\" + name;
}

class TextFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGXFSZ, SIG_IGN); }
  void TearDown() override { CloseAllFiles(); }
  TempDir dir_;
};

TEST_F(TextFiles, AFifoIsNotARegularFile) {
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0666), 0);
  // A FIFO with a reader, so that even a writing open could proceed.
  const int reader = open(dir_.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadShared, OpenMode::kRandomReadShared, OpenMode::kWrite}) {
    EXPECT_EQ(KindOf([&] { OpenFile(DosName(dir_, "fifo"), 1, kDefaultRecordLength, mode); }),
              "path/file access error")
        << "mode " << static_cast<int>(mode);
  }
  close(reader);
  // Without a reader the FIFO does not hang a writing open either.
  EXPECT_EQ(
      KindOf([&] { OpenFile(DosName(dir_, "fifo"), 1, kDefaultRecordLength, OpenMode::kWrite); }),
      "path/file access error");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"fifo"});
}

// A part of the name that is a file is a path that does not exist. (Wine
// refuses the listing of a file taken for a directory as a bad name, which
// the Windows layer takes for a bad file name: the failure screen is the
// same, the kind is not, so the kind is tried here only.)
TEST_F(TextFiles, APartThatIsAFileIsAPathNotFound) {
  WriteFile(dir_.File("plain"), "x");
  struct Case {
    const char* what;
    std::string name;
    OpenMode mode;
  };
  const Case cases[] = {
      {"Read", DosName(dir_, "plain\\x"), OpenMode::kRead},
      {"records", DosName(dir_, "PLAIN\\x"), OpenMode::kRandomReadShared},
      {"Write", DosName(dir_, "plain\\sub\\x"), OpenMode::kWrite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf([&] { OpenFile(c.name, 1, kDefaultRecordLength, c.mode); }), "path not found")
        << c.what;
    EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"plain"}) << c.what;
  }
}

TEST_F(TextFiles, AccessRefused) {
  // As an unprivileged user: root passes every permission check.
  KELVRN_SKIP_UNLESS_USER(testing::kTestUser);
  testing::LetEveryoneSearch(dir_.path());
  WriteFile(dir_.File("secret"), "x");
  chmod(dir_.File("secret").c_str(), 0);
  WriteFile(dir_.File("kelvrn.dat"), "OLD\r\n");
  chmod(dir_.File("kelvrn.dat").c_str(), 0444);
  std::filesystem::create_directory(dir_.File("ro"));
  WriteFile(dir_.File("ro/kelvrn.dat"), "OLD\r\n");  // 0644, root's
  chmod(dir_.File("ro").c_str(), 0555);
  struct Case {
    const char* name;
    OpenMode mode;
  };
  const Case cases[] = {
      {"secret", OpenMode::kRead},          {"secret", OpenMode::kRandomReadShared},
      {"kelvrn.dat", OpenMode::kWrite},      // a read-only hand-off file
      {"ro\\kelvrn.dat", OpenMode::kWrite},  // neither room beside it nor leave to write it
      {"ro\\new.dat", OpenMode::kWrite},    {"ro\\_user.ctl", OpenMode::kRandomReadShared},
  };
  // The child's result: 0, or the number of the first case that was not
  // refused as it must be.
  const int result = testing::RunAsUser(testing::kTestUser, [&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      if (KindOf([&] { OpenFile(DosName(dir_, c.name), 1, kDefaultRecordLength, c.mode); }) !=
          "path/file access error") {
        return static_cast<int>(i) + 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(result, 0) << (result > 0 ? cases[result - 1].name : "");
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), "OLD\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.File("ro")), std::vector<std::string>{"kelvrn.dat"});
  chmod(dir_.File("ro").c_str(), 0755);
}

TEST_F(TextFiles, NoFreeFileDescriptor) {
  if (testing::kSanitizedBuild)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors itself: runs in the default build";
  WriteFile(dir_.File("gt.cnf"), "x");
  WriteFile(dir_.File("kelvrn.dat"), "OLD\r\n");
  // A low limit, then every descriptor under it taken.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int handle; (handle = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
    taken.push_back(handle);
  const int error = errno;
  const std::string read_kind =
      KindOf([&] { OpenFile(DosName(dir_, "gt.cnf"), 1, kDefaultRecordLength, OpenMode::kRead); });
  const std::string records_kind =
      KindOf([&] { OpenFile(DosName(dir_, "_user.ctl"), 1, 512, OpenMode::kRandomReadShared); });
  const std::string write_kind = KindOf(
      [&] { OpenFile(DosName(dir_, "kelvrn.dat"), 1, kDefaultRecordLength, OpenMode::kWrite); });
  for (const int handle : taken) close(handle);
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(error, EMFILE);
  EXPECT_EQ(read_kind, "file not found");
  EXPECT_EQ(records_kind, "path/file access error");
  EXPECT_EQ(write_kind, "too many files");
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), "OLD\r\n");
}

TEST_F(TextFiles, WriteKeepsThePermissionsAndTheLinks) {
  // An existing file keeps its permission bits.
  WriteFile(dir_.File("KELVRN.DAT"), "OLD\r\n");
  chmod(dir_.File("KELVRN.DAT").c_str(), 0640);
  OpenFile(DosName(dir_, "kelvrn.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, "NEW\r\n");
  CloseFile(1);
  EXPECT_EQ(ReadBytes(dir_.File("KELVRN.DAT")), "NEW\r\n");
  struct stat info {};
  ASSERT_EQ(stat(dir_.File("KELVRN.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new file: 0666 less the umask.
  const mode_t mask = umask(022);
  OpenFile(DosName(dir_, "fresh.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
  CloseFile(1);
  umask(mask);
  ASSERT_EQ(stat(dir_.File("fresh.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // A symbolic link is followed: the file it names is replaced, the link stays.
  std::filesystem::create_directory(dir_.File("real"));
  WriteFile(dir_.File("real/target.dat"), "OLD\r\n");
  std::filesystem::create_symlink("real/target.dat", dir_.File("link.dat"));
  OpenFile(DosName(dir_, "LINK.DAT"), 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, "VIA LINK\r\n");
  CloseFile(1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link.dat")));
  EXPECT_EQ(ReadBytes(dir_.File("real/target.dat")), "VIA LINK\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.File("real")), std::vector<std::string>{"target.dat"});

  // Nothing is created where a link points and nothing is: a link to a
  // file not yet there, or into a missing directory, is path not found.
  std::filesystem::create_symlink("real/later.dat", dir_.File("later.dat"));
  EXPECT_EQ(KindOf([&] {
              OpenFile(DosName(dir_, "later.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
            }),
            "path not found");
  EXPECT_FALSE(testing::Exists(dir_.File("real/later.dat")));
  std::filesystem::create_symlink("gone/x.dat", dir_.File("dangling.dat"));
  EXPECT_EQ(KindOf([&] {
              OpenFile(DosName(dir_, "dangling.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
            }),
            "path not found");
}

// Runs `body` in a child with the file-size limit set; the child's exit
// status is body's result.
[[noreturn]] void RunLimited(rlim_t limit, const std::function<int()>& body) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit fsize{limit, limit};
  setrlimit(RLIMIT_FSIZE, &fsize);
  _exit(body());
}

void WithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  EXPECT_EXIT(RunLimited(limit, body), ::testing::ExitedWithCode(0), "");
}

TEST_F(TextFiles, AFullDiskLeavesTheOldFile) {
  const std::string old_bytes(2000, 'o');
  WriteFile(dir_.File("kelvrn.dat"), old_bytes);
  const std::string name = DosName(dir_, "kelvrn.dat");
  // A block that does not fit: WriteBytes raises when the third block is
  // begun, and the channel is free.
  WithFileSizeLimit(1000, [&] {
    OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
    WriteBytes(1, std::string(1024, 'n'));
    if (KindOf([] { WriteBytes(1, "n"); }) != "disk full") return 1;
    if (KindOf([] { WriteBytes(1, "n"); }) != "bad file name or number") return 2;
    return 0;
  });
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), old_bytes);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  // The last block does not fit: CloseFile raises, and the channel is free.
  WithFileSizeLimit(20, [&] {
    OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
    WriteBytes(1, "MARY JONES\r\n 12 \r\n/HOME/BBS\r\n");
    if (KindOf([] { CloseFile(1); }) != "disk full") return 1;
    if (KindOf([] { SelectOutput(1); }) != "bad file name or number") return 2;
    return 0;
  });
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), old_bytes);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  // With no old file, none is left either.
  std::filesystem::remove(dir_.File("kelvrn.dat"));
  WithFileSizeLimit(20, [&] {
    OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
    WriteBytes(1, std::string(30, 'n'));
    CloseAllFiles();  // raises nothing
    return 0;
  });
  EXPECT_TRUE(testing::DirectoryEntries(dir_.path()).empty());
}

// Writes two blocks to the file and is then ended by the signal, as the run
// guards against it.
[[noreturn]] void EndedMidWrite(const std::string& name, int signal_number) {
  platform::BeginRunProtection();
  OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, std::string(2000, 'n'));
  raise(signal_number);
  _exit(0);
}

TEST_F(TextFiles, TerminationRemovesThePendingFile) {
  WriteFile(dir_.File("kelvrn.dat"), "OLD\r\n");
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(EndedMidWrite(DosName(dir_, "kelvrn.dat"), signal_number),
                ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), "OLD\r\n");
    EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  }
}

TEST_F(TextFiles, ADriveRelativeNameFromTheCurrentDirectory) {
  // A relative name with a drive and a parent part: every drive is the root
  // of the one file system, so it starts at the current directory.
  std::filesystem::create_directory(dir_.File("Bbs"));
  WriteFile(dir_.File("Bbs/GTUSER.BBS"), "1 MARY JONES\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.File("Bbs"));
  const std::string kind = KindOf(
      [] { OpenFile("C:..\\BBS\\.\\GTUSER.BBS", 1, kDefaultRecordLength, OpenMode::kRead); });
  std::filesystem::current_path(before);
  EXPECT_EQ(kind, "none");
  EXPECT_EQ(ReadLine(1), "1 MARY JONES");
}

}  // namespace
}  // namespace kelvrn
