#include "services/text_files.h"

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
#include "services/printed_output.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;
using namespace std::string_literals;

// The failure kind an action raises, by name, or "none".
std::string KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "none";
}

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

// Reads the channel to its end as the configuration reader does: AtEnd
// before each line.
std::vector<std::string> ReadToEnd(int channel) {
  std::vector<std::string> lines;
  while (!AtEnd(channel)) lines.push_back(ReadLine(channel));
  return lines;
}

TEST_F(TextFiles, LinesAsDosTextFilesHoldThem) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  };
  const std::string long_line(600, 'L');
  const Case cases[] = {
      {"empty file", "", {}},
      {"only 1Ah", "\x1A", {}},
      {"1Ah first",
       "\x1A"
       "AB\r\n",
       {}},
      {"no line end", "AB", {"AB"}},
      {"CR alone ends a line", "A\rB\r\n", {"A", "B"}},
      {"LF stays in the line", "A\nB\r\n", {"A\nB"}},
      {"LF after CR LF starts the next line", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"CR after LF stays", "A\n\rB\r\n", {"A\n\rB"}},
      {"only the CR right after the LF stays", "A\n\r\rB", {"A\n\r", "B"}},
      {"NUL dropped", "A\0B\r\n\0"s, {"AB", ""}},
      {"NUL between LF and CR", "A\n\0\rB"s, {"A\n\rB"}},
      {"1Ah ends the data",
       "AB\x1A"
       "CD\r\n",
       {"AB"}},
      {"1Ah after the last line", "A\r\nB\r\n\x1A", {"A", "B"}},
      {"1Ah right after a CR", "A\r\x1A\nB", {"A"}},
      {"a final NUL makes one more empty line", "A\r\n\0"s, {"A", ""}},
      {"CR at the end of the file", "A\r", {"A"}},
      {"an empty line", "\r\n", {""}},
      {"LF-only file is one line", "ONE\nTWO\nTHREE\n", {"ONE\nTWO\nTHREE\n"}},
      {"blanks belong to the line", "  A B \t\r\n", {"  A B \t"}},
      {"600 bytes across the block boundary", long_line + "\r\nNEXT", {long_line, "NEXT"}},
      {"CR LF split by the block boundary",
       std::string(511, 'X') + "\r\nY",
       {std::string(511, 'X'), "Y"}},
  };
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kReadShared}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      WriteFile(dir_.File("t.txt"), c.bytes);
      OpenFile(DosName(dir_, "t.txt"), 1, kDefaultRecordLength, mode);
      EXPECT_EQ(ReadToEnd(1), c.lines);
      EXPECT_TRUE(AtEnd(1));
      EXPECT_EQ(KindOf([] { ReadLine(1); }), "input past end of file");
      EXPECT_TRUE(AtEnd(1));
      CloseFile(1);
    }
  }
}

TEST_F(TextFiles, ReadLineWithoutAtEnd) {
  // A reader that takes the first line only, and what a further ReadLine
  // meets.
  WriteFile(dir_.File("t.txt"), "AB");
  OpenFile(DosName(dir_, "t.txt"), 1, kDefaultRecordLength, OpenMode::kRead);
  EXPECT_EQ(ReadLine(1), "AB");
  EXPECT_TRUE(AtEnd(1));
  EXPECT_EQ(KindOf([] { ReadLine(1); }), "input past end of file");
  CloseFile(1);
  // The put-back byte of a lone CR starts the next line.
  WriteFile(dir_.File("t.txt"), "A\rB");
  OpenFile(DosName(dir_, "t.txt"), 1, kDefaultRecordLength, OpenMode::kRead);
  EXPECT_EQ(ReadLine(1), "A");
  EXPECT_FALSE(AtEnd(1));
  EXPECT_FALSE(AtEnd(1));  // AtEnd consumes nothing
  EXPECT_EQ(ReadLine(1), "B");
}

TEST_F(TextFiles, TheLongestLine) {
  const std::string longest(kLongestLine, 'M');
  // NULs are dropped before they count.
  WriteFile(dir_.File("t.txt"),
            longest + std::string(3, '\0') + "\r\n" + longest + "N\r\nAFTER\r\n");
  OpenFile(DosName(dir_, "t.txt"), 1, kDefaultRecordLength, OpenMode::kRead);
  EXPECT_EQ(ReadLine(1), longest);
  EXPECT_EQ(KindOf([] { ReadLine(1); }), "illegal argument");
  // The channel stays open.
  EXPECT_FALSE(AtEnd(1));
}

TEST_F(TextFiles, EndedStaysSetWhileTheChannelIsOpen) {
  WriteFile(dir_.File("t.txt"), "A\r\n");
  OpenFile(DosName(dir_, "t.txt"), 1, kDefaultRecordLength, OpenMode::kReadShared);
  EXPECT_EQ(ReadLine(1), "A");
  EXPECT_TRUE(AtEnd(1));
  // Another program appends meanwhile: the end once met stays.
  const int other = open(dir_.File("t.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(write(other, "B\r\n", 3), 3);
  close(other);
  EXPECT_TRUE(AtEnd(1));
  EXPECT_EQ(KindOf([] { ReadLine(1); }), "input past end of file");
}

TEST_F(TextFiles, ChannelAndModeChecks) {
  WriteFile(dir_.File("in.txt"), "A\r\n");
  OpenFile(DosName(dir_, "in.txt"), 2, kDefaultRecordLength, OpenMode::kRead);
  OpenFile(DosName(dir_, "out.txt"), 3, kDefaultRecordLength, OpenMode::kWrite);
  OpenFile(DosName(dir_, "rec.ctl"), 4, 512, OpenMode::kRandomReadShared);
  unsigned char record[512];
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* kind;
  };
  const Case cases[] = {
      {"ReadLine, free channel", [] { ReadLine(1); }, "bad file name or number"},
      {"ReadLine, channel 0", [] { ReadLine(0); }, "bad file name or number"},
      {"ReadLine, channel 256", [] { ReadLine(256); }, "bad file name or number"},
      {"ReadLine, Write channel", [] { ReadLine(3); }, "input past end of file"},
      {"ReadLine, record channel", [] { ReadLine(4); }, "bad file mode"},
      {"AtEnd, free channel", [] { AtEnd(1); }, "bad file name or number"},
      {"AtEnd, Write channel", [] { AtEnd(3); }, "bad file mode"},
      {"AtEnd, record channel", [] { AtEnd(4); }, "bad file mode"},
      {"SelectOutput, free channel", [] { SelectOutput(1); }, "bad file name or number"},
      {"SelectOutput, channel -1", [] { SelectOutput(-1); }, "bad file name or number"},
      {"SelectOutput, Read channel", [] { SelectOutput(2); }, "bad file mode"},
      {"SelectOutput, record channel", [] { SelectOutput(4); }, "bad file mode"},
      {"WriteBytes, free channel", [] { WriteBytes(1, "x"); }, "bad file name or number"},
      {"WriteBytes, Read channel", [] { WriteBytes(2, "x"); }, "bad file mode"},
      {"FileLength, free channel", [] { FileLength(1); }, "bad file name or number"},
      {"ReadRecords, free channel", [&] { ReadRecords(1, 1, 1, record); },
       "bad file name or number"},
      {"ReadRecords, Read channel", [&] { ReadRecords(2, 1, 1, record); }, "bad file mode"},
      {"ReadRecords, record 0", [&] { ReadRecords(4, 0, 1, record); }, "bad record number"},
      {"ReadRecords, past 64 bits", [&] { ReadRecords(4, INT64_MAX / 256, 1, record); },
       "bad record number"},
      {"ReadRecords, negative count", [&] { ReadRecords(4, 1, -1, record); }, "illegal argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.action), c.kind) << c.what;
  // None of these closed a channel.
  EXPECT_EQ(ReadLine(2), "A");
  EXPECT_EQ(FileLength(4), 0);
}

TEST_F(TextFiles, OpenChecksInTheirOrder) {
  const std::string good = DosName(dir_, "t.txt");
  WriteFile(dir_.File("t.txt"), "A\r\n");
  OpenFile(good, 7, kDefaultRecordLength, OpenMode::kRead);
  struct Case {
    const char* what;
    std::string name;
    int channel;
    int record_length;
    OpenMode mode;
    const char* kind;
  };
  const Case cases[] = {
      {"empty name first", "", 0, 0, OpenMode::kRead, "bad file name or number"},
      {"name before channel", dir_.path() + "\\T*.TXT", 0, 0, OpenMode::kRead, "bad file name"},
      {"device name, then channel", "COM1:", 0, 0, OpenMode::kRead, "bad file name or number"},
      {"device name, then record length", "lpt1:", 1, 0, OpenMode::kRead, "illegal argument"},
      {"device name", "PIPE:", 1, kDefaultRecordLength, OpenMode::kWrite, "device unavailable"},
      {"channel 256", good, 256, kDefaultRecordLength, OpenMode::kRead, "bad file name or number"},
      {"channel open", good, 7, 0, OpenMode::kRead, "file already open"},
      {"record length 0", good, 1, 0, OpenMode::kRead, "illegal argument"},
      {"record length -2", good, 1, -2, OpenMode::kRandomReadShared, "illegal argument"},
      {"record length past 16 bits", good, 1, 32768, OpenMode::kRandomReadShared,
       "illegal argument"},
      {"Write on a name open elsewhere, other case", dir_.path() + "/./T.TXT", 1,
       kDefaultRecordLength, OpenMode::kWrite, "file already open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf([&] { OpenFile(c.name, c.channel, c.record_length, c.mode); }), c.kind)
        << c.what;
  }
  EXPECT_EQ(ReadLine(7), "A");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"t.txt"});
}

TEST_F(TextFiles, MissingFilesAndDirectories) {
  struct Case {
    const char* what;
    std::string name;
    OpenMode mode;
    const char* kind;
    std::vector<std::string> left;  // the scratch directory afterwards
  };
  WriteFile(dir_.File("plain"), "x");
  const std::vector<std::string> plain = {"plain"};
  const Case cases[] = {
      {"Read, missing file", DosName(dir_, "none.txt"), OpenMode::kRead, "file not found", plain},
      {"ReadShared, missing file", DosName(dir_, "none.txt"), OpenMode::kReadShared,
       "file not found", plain},
      {"Read, missing directory", DosName(dir_, "gone\\x"), OpenMode::kRead, "path not found",
       plain},
      {"records, missing directory", DosName(dir_, "gone\\_user.ctl"), OpenMode::kRandomReadShared,
       "path not found", plain},
      {"Write, missing directory", DosName(dir_, "gone\\kelvrn.dat"), OpenMode::kWrite,
       "path not found", plain},
      {"Read, a part that is a file", DosName(dir_, "plain\\x"), OpenMode::kRead, "path not found",
       plain},
      {"records, a part that is a file", DosName(dir_, "PLAIN\\x"), OpenMode::kRandomReadShared,
       "path not found", plain},
      {"Write, a part that is a file", DosName(dir_, "plain\\sub\\x"), OpenMode::kWrite,
       "path not found", plain},
      {"records, missing file created",
       DosName(dir_, "_user.ctl"),
       OpenMode::kRandomReadShared,
       "none",
       {"_user.ctl", "plain"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf([&] { OpenFile(c.name, 1, kDefaultRecordLength, c.mode); }), c.kind) << c.what;
    EXPECT_EQ(testing::DirectoryEntries(dir_.path()), c.left) << c.what;
    CloseFile(1);
  }
  EXPECT_EQ(ReadBytes(dir_.File("_user.ctl")), "");
}

TEST_F(TextFiles, NotARegularFile) {
  std::filesystem::create_directory(dir_.File("adir"));
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0666), 0);
  // A FIFO with a reader, so that even a writing open could proceed.
  const int reader = open(dir_.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadShared, OpenMode::kRandomReadShared, OpenMode::kWrite}) {
    for (const char* name : {"adir", "ADIR\\", "fifo", "."}) {
      EXPECT_EQ(KindOf([&] { OpenFile(DosName(dir_, name), 1, kDefaultRecordLength, mode); }),
                "path/file access error")
          << name << " mode " << static_cast<int>(mode);
    }
    EXPECT_EQ(KindOf([&] { OpenFile("C:\\", 1, kDefaultRecordLength, mode); }),
              "path/file access error");
  }
  close(reader);
  // Without a reader the FIFO does not hang a writing open either.
  EXPECT_EQ(
      KindOf([&] { OpenFile(DosName(dir_, "fifo"), 1, kDefaultRecordLength, OpenMode::kWrite); }),
      "path/file access error");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), (std::vector<std::string>{"adir", "fifo"}));
}

TEST_F(TextFiles, AccessRefused) {
  // As an unprivileged user: root passes every permission check.
  KELVRN_SKIP_UNLESS_USER(testing::kTestUser);
  testing::MakeReachable(dir_.path());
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

TEST_F(TextFiles, WriteReplacesTheWholeFile) {
  const std::string name = DosName(dir_, "kelvrn.dat");
  WriteFile(dir_.File("kelvrn.dat"), std::string(1000, 'o'));
  OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, "MARY JONES\r\n 12 \r\n");
  WriteBytes(1, "X\r");
  // Until the close, others still read the old file.
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), std::string(1000, 'o'));
  CloseFile(1);
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), "MARY JONES\r\n 12 \r\nX\r");

  // Many blocks, given in pieces that do not meet the block boundaries.
  std::string many;
  for (int i = 0; i < 1300; ++i) many += static_cast<char>('A' + i % 26);
  OpenFile(name, 1, kDefaultRecordLength, OpenMode::kWrite);
  for (std::size_t at = 0; at < many.size(); at += 77) WriteBytes(1, many.substr(at, 77));
  CloseFile(1);
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), many);

  // No byte: an empty file, whether it was there or not.
  for (const char* file : {"kelvrn.dat", "new.dat"}) {
    OpenFile(DosName(dir_, file), 1, kDefaultRecordLength, OpenMode::kWrite);
    CloseFile(1);
    EXPECT_TRUE(Exists(dir_.File(file)));
    EXPECT_EQ(ReadBytes(dir_.File(file)), "") << file;
  }
  CloseFile(1);  // closing a free channel does nothing
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()),
            (std::vector<std::string>{"kelvrn.dat", "new.dat"}));
}

TEST_F(TextFiles, AFileThatCannotBeReplacedAtTheClose) {
  WriteFile(dir_.File("kelvrn.dat"), "OLD\r\n");
  OpenFile(DosName(dir_, "kelvrn.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, "NEW\r\n");
  // Meanwhile a directory has taken the file's place.
  std::filesystem::remove(dir_.File("kelvrn.dat"));
  std::filesystem::create_directory(dir_.File("kelvrn.dat"));
  WriteFile(dir_.File("kelvrn.dat/inside"), "x");
  EXPECT_NE(KindOf([] { CloseFile(1); }), "none");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"kelvrn.dat"});
  EXPECT_EQ(testing::DirectoryEntries(dir_.File("kelvrn.dat")), std::vector<std::string>{"inside"});
  EXPECT_EQ(KindOf([] { SelectOutput(1); }), "bad file name or number");  // the channel is free
}

TEST_F(TextFiles, PrintStatementsRoutedToTheFile) {
  OpenFile(DosName(dir_, "kelvrn.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
  SelectOutput(1);
  PrintLine("MARY JONES");
  SelectOutput(1);
  PrintIntegerLine(-2);
  CloseFile(1);
  EXPECT_EQ(ReadBytes(dir_.File("kelvrn.dat")), "MARY JONES\r\n-2 \r\n");
}

TEST_F(TextFiles, WriteKeepsTheNameThePermissionsAndTheLinks) {
  // An existing file keeps its spelling and its permission bits.
  WriteFile(dir_.File("KELVRN.DAT"), "OLD\r\n");
  chmod(dir_.File("KELVRN.DAT").c_str(), 0640);
  OpenFile(DosName(dir_, "kelvrn.dat"), 1, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(1, "NEW\r\n");
  CloseFile(1);
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()), std::vector<std::string>{"KELVRN.DAT"});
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

TEST_F(TextFiles, CloseAllFilesDropsAWriteCutShort) {
  WriteFile(dir_.File("in.txt"), "A\r\n");
  WriteFile(dir_.File("out.dat"), "OLD\r\n");
  OpenFile(DosName(dir_, "in.txt"), 1, kDefaultRecordLength, OpenMode::kRead);
  OpenFile(DosName(dir_, "out.dat"), 255, kDefaultRecordLength, OpenMode::kWrite);
  WriteBytes(255, "PENDING\r\n");
  CloseAllFiles();
  // A Write channel still open at the end of the run was cut short by a
  // failure: the old file stays, and no new file is left behind.
  EXPECT_EQ(ReadBytes(dir_.File("out.dat")), "OLD\r\n");
  EXPECT_EQ(testing::DirectoryEntries(dir_.path()),
            (std::vector<std::string>{"in.txt", "out.dat"}));
  EXPECT_EQ(KindOf([] { ReadLine(1); }), "bad file name or number");
  // Every channel is free again.
  OpenFile(DosName(dir_, "in.txt"), 1, kDefaultRecordLength, OpenMode::kRead);
  OpenFile(DosName(dir_, "out.dat"), 255, kDefaultRecordLength, OpenMode::kWrite);
}

std::string Record(char fill, std::size_t size = 512) { return std::string(size, fill); }

TEST_F(TextFiles, RecordsAndTheirZerosPastTheEnd) {
  // Three records and a partial fourth of 100 bytes.
  WriteFile(dir_.File("_USER.CTL"), Record('a') + Record('b') + Record('c') + Record('d', 100));
  OpenFile(DosName(dir_, "_user.ctl"), 1, 512, OpenMode::kRandomReadShared);
  EXPECT_EQ(FileLength(1), 3 * 512 + 100);
  struct Case {
    std::int64_t r;
    std::int64_t count;
    std::string bytes;
  };
  const Case cases[] = {
      {2, 1, Record('b')},
      {4, 1, Record('d', 100) + std::string(412, '\0')},
      {5, 1, std::string(512, '\0')},
      {1'000'000'000'000, 1, std::string(512, '\0')},
      {3, 0, ""},
  };
  for (const Case& c : cases) {
    std::string buffer(1024, '\x55');
    ReadRecords(1, c.r, c.count, reinterpret_cast<unsigned char*>(buffer.data()));
    EXPECT_EQ(buffer.substr(0, c.bytes.size()), c.bytes) << c.r;
    EXPECT_EQ(buffer.substr(c.bytes.size()), std::string(1024 - c.bytes.size(), '\x55')) << c.r;
  }
  // Many records in one read: the same bytes as record by record.
  std::string many(std::size_t{6} * 512, '\x55');
  ReadRecords(1, 2, 6, reinterpret_cast<unsigned char*>(many.data()));
  EXPECT_EQ(many, Record('b') + Record('c') + Record('d', 100) + std::string(412 + 3 * 512, '\0'));
  EXPECT_EQ(FileLength(1), 3 * 512 + 100);
}

TEST_F(TextFiles, FileLengthLeavesThePosition) {
  WriteFile(dir_.File("t.txt"), "ONE\r\nTWO\r\n");
  OpenFile(DosName(dir_, "t.txt"), 1, 4, OpenMode::kRead);  // a block of 4 bytes
  EXPECT_EQ(ReadLine(1), "ONE");
  EXPECT_EQ(FileLength(1), 10);
  EXPECT_EQ(ReadLine(1), "TWO");
  EXPECT_TRUE(AtEnd(1));
}

TEST_F(TextFiles, NamesOfTheHost) {
  // The upper-cased command line and the host's own spelling.
  std::filesystem::create_directory(dir_.File("Bbs"));
  WriteFile(dir_.File("Bbs/GTUSER.BBS"), "1 MARY JONES\r\n");
  std::string upper = dir_.path();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  OpenFile(upper + "\\BBS\\gtuser.bbs", 1, kDefaultRecordLength, OpenMode::kReadShared);
  EXPECT_EQ(ReadLine(1), "1 MARY JONES");
  CloseFile(1);
  // A relative name with a drive and a parent part, from the current directory.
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
