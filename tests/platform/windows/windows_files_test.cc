// The Windows platform layer's files and names, in the test process: DOS
// names with drive letters, the current directory, code page 437 names,
// long paths, the sharing of files opened for reading, the replacement of
// the hand-off file, and the table of Windows error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"
#include "platform/file_system.h"
#include "platform/file_system_internal.h"
#include "platform/system_errors.h"
#include "platform/windows/file_errors.h"
#include "support/parsed_names.h"
#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn::platform {
namespace {

using testing::DirectoryEntries;
using testing::KindOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The path a name parses to from the current directory /C:/bbs/node1 (or
// another), or the kind of the failure that refuses it.
std::string Parsed(std::string_view name, std::string_view current = "/C:/bbs/node1") {
  return testing::Parsed(name, current);
}

// This system's form of a Windows path: "C:\x\y" is "/C:/x/y".
std::string SystemForm(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  while (path.size() > 3 && path.back() == '/') path.pop_back();
  return "/" + path;
}

std::string Contents(const FileHandle& file) {
  std::string bytes;
  unsigned char buffer[512];
  for (;;) {
    const std::size_t got = ReadSome(file, buffer, sizeof(buffer), FileRequest::kRead);
    if (got == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(buffer), got);
  }
}

// The name looked up on the disk, from where its parsing starts.
FoundName Find(const std::string& name, const DirectoryView& disk) {
  const DosName parsed = ParseDosName(name, "");
  return FindDosName(parsed.parts, disk, parsed.start);
}

TEST(WindowsNames, DriveLettersAreRealDrives) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\GT", "/C:/GT"},
      {"d:/gt/", "/D:/gt"},
      {"\\GT\\X.DAT", "/C:/GT/X.DAT"},  // the current directory's drive
      {"GT", "/C:/bbs/node1/GT"},
      {"c:GT", "/C:/bbs/node1/GT"},  // relative on the current directory's drive
      {"D:GT", "/D:/GT"},            // on another drive: its root
      {"..\\..\\..\\..\\X", "/C:/X"},
      {"C:\\..\\X", "/C:/X"},  // ".." never leaves the drive
      {"E:", "/E:"},
      {"\\\\SERVER\\SHARE", "/C:/SERVER/SHARE"},  // DOS's rule: empty parts are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.name), c.path) << c.name;
  // A current directory on a share: its root is the share.
  EXPECT_EQ(Parsed("\\X", "/\\\\srv\\bbs/node1"), "/\\\\srv\\bbs/X");
  EXPECT_EQ(Parsed("..\\..\\X", "/\\\\srv\\bbs/node1"), "/\\\\srv\\bbs/X");
  EXPECT_EQ(Parsed("C:\\A:B"), "bad file name");
}

TEST(WindowsNames, TheLongestPathIsTheLongForms) {
  std::string name = "C:";
  while (name.size() + 201 < LongestPath()) name += "\\" + std::string(200, 'A');
  const std::string fits = name + "\\" + std::string(LongestPath() - 3 - name.size(), 'B');
  // "/" + the name: one byte below the longest.
  EXPECT_EQ(Parsed(fits).size(), LongestPath() - 1);
  EXPECT_EQ(Parsed(fits + "B"), "bad file name");
}

TEST(WindowsNames, TheCurrentDirectoryInThisSystemsForm) {
  TempDir dir;
  wchar_t saved[MAX_PATH + 1];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(std::filesystem::path(dir.path()).c_str()));
  const std::string current = CurrentDirectory();
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(current, SystemForm(dir.path()));
  EXPECT_EQ(DriveRoot('\0', current), NameParts{current.substr(1, 2)});
}

TEST(WindowsNames, FoundWithoutRegardToCaseUnderTheirOwnNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Host"));
  WriteBytes(dir.File("Host\\GTUSER.BBS"), "x");
  // "\x82" is e-acute in code page 437.
  std::ofstream(std::filesystem::path(dir.path()) / L"Host" / L"caf\u00e9") << "y";
  std::ofstream(std::filesystem::path(dir.path()) / L"Host" / L"\u0142odz") << "z";
  const DirectoryView disk = DiskDirectoryView(FileRequest::kOpenForReading);
  std::string upper = dir.path();
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;

  const FoundName found = Find(upper + "\\HOST\\gtuser.bbs", disk);
  EXPECT_EQ(found.status, LookUpStatus::kFound);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(
      Contents(OpenRegularFile(found.Path(), MissingFile::kFail, FileRequest::kOpenForReading)),
      "x");
  const FoundName accented = Find(upper + "\\HOST\\CAF\x82", disk);
  EXPECT_TRUE(accented.exists);
  EXPECT_EQ(
      Contents(OpenRegularFile(accented.Path(), MissingFile::kFail, FileRequest::kOpenForReading)),
      "y");
  // The listing holds the names code page 437 can spell, in its bytes.
  std::vector<std::string> names;
  EXPECT_EQ(ListDirectory(SystemForm(dir.File("Host")), names, FileRequest::kOpenForReading).status,
            LookUpStatus::kFound);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GTUSER.BBS", "caf\x82"}));

  EXPECT_EQ(Find(upper + "\\NONE\\X", disk).status, LookUpStatus::kMissing);
  const FoundName missing = Find(upper + "\\host\\kelvrn.dat", disk);
  EXPECT_EQ(missing.status, LookUpStatus::kFound);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(Find("Q:\\NO\\SUCH\\DRIVE", disk).status, LookUpStatus::kMissing);
}

// A mapped drive's directory is resolved as Windows resolves a name: its
// drive, else the current directory's; the current directory below that
// unless it begins with a separator; "/" a separator; "." and ".."
// resolved, trailing dots and blanks dropped; all of it before the long
// form, which would take the name as it stands.
TEST(WindowsNames, MappedDrivesOnDirectoriesAsWindowsResolvesThem) {
  std::string long_directory = "D:";
  for (int i = 0; i < 30; ++i) long_directory += "\\abcdefghij";
  std::string long_start = "/D:";
  for (int i = 0; i < 29; ++i) long_start += "/abcdefghij";
  const std::string long_variable = "KELVRN_DRIVE_P=" + long_directory + "\\..\\lan";
  const char* environment[] = {"KELVRN_DRIVE_F=D:\\bbs\\lan\\",
                               "KELVRN_DRIVE_G=d:/bbs/./x/../lan2",
                               "KELVRN_DRIVE_H=lan",
                               "KELVRN_DRIVE_I=\\bbs\\lan",
                               "KELVRN_DRIVE_J=/bbs/lan",
                               "KELVRN_DRIVE_K=lan\\..\\lan2",
                               "KELVRN_DRIVE_L=..\\..\\..\\lan",
                               "KELVRN_DRIVE_M=D:\\bbs\\lan. ",
                               "KELVRN_DRIVE_N=c:lan",
                               "KELVRN_DRIVE_O=\\\\SERVER\\SHARE",
                               long_variable.c_str(),
                               nullptr};
  const DriveDirectories drives = DriveDirectoriesOf(environment);
  const auto path_of = [&](const char* name, const char* current) {
    try {
      return ParseDosName(name, current, drives).Path();
    } catch (const Failure& failure) {
      return std::string(failure.what());
    }
  };
  struct Case {
    const char* name;
    const char* path;
    bool needs_current;
  };
  const Case cases[] = {
      {"F:\\DATA", "/D:/bbs/lan/DATA", false},
      {"f:data", "/D:/bbs/lan/data", false},      // no current directory per drive
      {"F:\\..\\..\\X", "/D:/bbs/lan/X", false},  // ".." stops at the drive's directory
      {"G:\\X", "/D:/bbs/lan2/X", false},         // the directory's own dots resolved
      {"H:\\X", "/C:/bbs/node1/lan/X", true},     // relative to the current directory
      {"I:\\X", "/C:/bbs/lan/X", true},           // rooted on the current directory's drive
      {"J:\\X", "/C:/bbs/lan/X", true},           // "/" as a separator, rooted alike
      {"K:\\X", "/C:/bbs/node1/lan2/X", true},    // ".." resolved before the long form
      {"L:\\X", "/C:/lan/X", true},               // and kept at the root
      {"M:\\X", "/D:/bbs/lan/X", false},          // the dot and the blank at the end dropped
      {"N:\\X", "/C:/bbs/node1/lan/X", true},     // on the current directory's drive: from it
      {"O:\\X", "path not found", true},          // a share is no mapped directory
      {"E:\\X", "/E:/X", false},                  // not mapped: the real drive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_of(c.name, "/C:/bbs/node1"), c.path) << c.name;
    EXPECT_EQ(NeedsCurrentDirectory(c.name, drives), c.needs_current) << c.name;
  }
  // Past the old limit of 260 characters.
  EXPECT_EQ(path_of("P:\\X", "/C:/bbs/node1"), long_start + "/lan/X");
  // A current directory on a share: its root is the share's.
  EXPECT_EQ(path_of("H:\\X", "/\\\\srv\\bbs/node1"), "/\\\\srv\\bbs/node1/lan/X");
  EXPECT_EQ(path_of("I:\\X", "/\\\\srv\\bbs/node1"), "/\\\\srv\\bbs/bbs/lan/X");

  // Found on the disk through the mapping, without regard to case.
  TempDir dir;
  std::filesystem::create_directory(dir.File("Data"));
  WriteBytes(dir.File("Data\\GT.CNF"), "c");
  const std::string variable = "KELVRN_DRIVE_F=" + dir.path();
  const char* real[] = {variable.c_str(), nullptr};
  const DosName parsed = ParseDosName("F:\\DATA\\gt.cnf", "", DriveDirectoriesOf(real));
  const FoundName found =
      FindDosName(parsed.parts, DiskDirectoryView(FileRequest::kOpenForReading), parsed.start);
  ASSERT_EQ(found.status, LookUpStatus::kFound);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(
      Contents(OpenRegularFile(found.Path(), MissingFile::kFail, FileRequest::kOpenForReading)),
      "c");
}

TEST(WindowsFiles, OpenedForReadingOthersMayReadWriteAndRemove) {
  TempDir dir;
  WriteBytes(dir.File("gtuser.bbs"), "first");
  const std::string path = SystemForm(dir.File("gtuser.bbs"));
  FileHandle file = OpenRegularFile(path, MissingFile::kFail, FileRequest::kOpenForReading);
  const std::wstring native = std::filesystem::path(dir.File("gtuser.bbs")).wstring();
  const HANDLE writer = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_TRUE(MoveFileExW(native.c_str(), (native + L".old").c_str(), 0)) << GetLastError();
  EXPECT_EQ(Contents(file), "first");
}

TEST(WindowsFiles, RefusalsOfTheOpens) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  const auto open = [&](const std::string& name, MissingFile missing, FileRequest request) {
    const std::string path = SystemForm(dir.File(name));
    return [path, missing, request] { (void)OpenRegularFile(path, missing, request); };
  };
  EXPECT_EQ(KindOf(open("none", MissingFile::kFail, FileRequest::kOpenForReading)),
            "file not found");
  EXPECT_EQ(KindOf(open("gone\\none", MissingFile::kCreate, FileRequest::kOpenRecords)),
            "path not found");
  EXPECT_EQ(KindOf(open("sub", MissingFile::kFail, FileRequest::kOpenForReading)),
            "path/file access error");
  // A missing user control file is created empty.
  FileHandle created = OpenRegularFile(SystemForm(dir.File("_user.ctl")), MissingFile::kCreate,
                                       FileRequest::kOpenRecords);
  EXPECT_EQ(FileSize(created), 0);
  // A program holding a file with deny-read terms: a sharing conflict.
  WriteBytes(dir.File("locked"), "x");
  const HANDLE holder = CreateFileW(std::filesystem::path(dir.File("locked")).c_str(), GENERIC_READ,
                                    0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(KindOf(open("locked", MissingFile::kFail, FileRequest::kOpenForReading)),
            "permission denied");
  CloseHandle(holder);
}

TEST(WindowsFiles, PositionedReadsLeaveThePosition) {
  TempDir dir;
  WriteBytes(dir.File("f"), "0123456789");
  FileHandle file =
      OpenRegularFile(SystemForm(dir.File("f")), MissingFile::kFail, FileRequest::kOpenRecords);
  unsigned char two[2];
  ASSERT_EQ(ReadSome(file, two, 2, FileRequest::kRead), 2u);
  unsigned char at[4] = {'-', '-', '-', '-'};
  EXPECT_EQ(ReadAt(file, 7, at, 4), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(at), 4), "789-");
  EXPECT_EQ(Contents(file), "23456789");
  EXPECT_EQ(FileSize(file), 10);
}

// The replacement: the new file beside the old one takes its name at the
// commit, in the old file's own spelling; abandoned, nothing of it stays.
TEST(WindowsReplacement, MovedOverTheOldFileUnderItsOwnName) {
  TempDir dir;
  WriteBytes(dir.File("KELVRN.DAT"), "old lines\r\n");
  const std::string spelled = SystemForm(dir.path()) + "/kelvrn.dat";
  const std::string bytes = "new\r\n";
  {
    Replacement replacement = BeginReplacement(spelled);
    EXPECT_EQ(WayOf(replacement), ReplacementWay::kRename);
    WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
    EXPECT_EQ(DirectoryEntries(dir.path()).size(), 2u);  // the old file and the new one
    EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), "old lines\r\n");
    CommitReplacement(replacement);
  }
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"KELVRN.DAT"});
  EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), "new\r\n");

  {
    Replacement abandoned = BeginReplacement(spelled);
    WriteReplacement(abandoned, reinterpret_cast<const unsigned char*>("x"), 1);
  }  // goes out of scope uncommitted
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"KELVRN.DAT"});
  EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), "new\r\n");

  // A new file where there was none.
  Replacement created = BeginReplacement(SystemForm(dir.path()) + "/other.dat");
  CommitReplacement(created);
  EXPECT_EQ(ReadBytes(dir.File("other.dat")), "");
}

// The new file is marked to go with its handle: a run ended before the
// commit, however it ends, leaves no file behind.
TEST(WindowsReplacement, TheNewFileGoesWithItsHandle) {
  TempDir dir;
  Replacement replacement = BeginReplacement(SystemForm(dir.path()) + "/kelvrn.dat");
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>("x"), 1);
  const std::vector<std::string> during = DirectoryEntries(dir.path());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind(".kelvrn.dat.", 0), 0u);
  // The handle closed as the end of a process closes it, without the run's
  // own clean-up.
  ReplacementState& state = StateOf(replacement);
  CloseHandle(reinterpret_cast<HANDLE>(state.file.Release()));
  state.temporary_path.clear();
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{});
}

// What a run ended between the new file's unmarking and its move left: it
// goes at the next commit once no run can still be writing it.
TEST(WindowsReplacement, NewFilesLeftByEndedRunsGoOnceStale) {
  TempDir dir;
  const auto make = [&](const std::string& name, int minutes_ago) {
    WriteBytes(dir.File(name), "x");
    const HANDLE file = CreateFileW(std::filesystem::path(dir.File(name)).c_str(),
                                    FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
    then.QuadPart -= static_cast<ULONGLONG>(minutes_ago) * 60 * 10'000'000;
    const FILETIME written{then.LowPart, then.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  };
  make(".kelvrn.dat.a1b2c3", 10);   // stale
  make(".kelvrn.dat.d4e5f6", 1);    // another run may still be at it
  make(".kelvrn.dat.a1b2c3d", 10);  // not a name a run makes
  make(".other.dat.a1b2c3", 10);    // the new file of another name
  Replacement replacement = BeginReplacement(SystemForm(dir.File("kelvrn.dat")));
  CommitReplacement(replacement);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{".kelvrn.dat.a1b2c3d", ".kelvrn.dat.d4e5f6",
                                      ".other.dat.a1b2c3", "kelvrn.dat"}));
}

TEST(WindowsReplacement, HeldOpenByAReaderTheOldFileIsRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir.File("kelvrn.dat"), "a longer old content\r\n");
  const HANDLE reader =
      CreateFileW(std::filesystem::path(dir.File("kelvrn.dat")).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  Replacement replacement = BeginReplacement(SystemForm(dir.File("kelvrn.dat")));
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>("new\r\n"), 5);
  CommitReplacement(replacement);
  CloseHandle(reader);
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), "new\r\n");  // cut to the new length
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"kelvrn.dat"});
}

// A directory that takes no new entry, where the old file may still be
// written: the old file is rewritten in place at the commit (until then it
// stays as it was), and cut to the new length. Without an old file there is
// nothing to rewrite, and the new file is refused.
TEST(WindowsReplacement, InADirectoryThatTakesNoNewEntryTheOldFileIsRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir.File("KELVRN.DAT"), "a longer old content\r\n");
  const testing::DirectoryWithoutNewEntries fixed(dir.path());
  if (!fixed.reason().empty()) GTEST_SKIP() << fixed.reason();
  {
    Replacement replacement = BeginReplacement(SystemForm(dir.path()) + "/kelvrn.dat");
    EXPECT_EQ(WayOf(replacement), ReplacementWay::kInPlace);
    WriteReplacement(replacement, reinterpret_cast<const unsigned char*>("new\r\n"), 5);
    EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), "a longer old content\r\n");
    CommitReplacement(replacement);
  }
  EXPECT_EQ(ReadBytes(dir.File("KELVRN.DAT")), "new\r\n");
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"KELVRN.DAT"});
  EXPECT_EQ(KindOf([&] { (void)BeginReplacement(SystemForm(dir.path()) + "/other.dat"); }),
            "path/file access error");
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"KELVRN.DAT"});
}

TEST(WindowsReplacement, RefusedAtTheStartTheOldFileStays) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("dir.dat"));
  WriteBytes(dir.File("ro.dat"), "kept");
  SetFileAttributesW(std::filesystem::path(dir.File("ro.dat")).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(KindOf([&] { (void)BeginReplacement(SystemForm(dir.File("ro.dat"))); }),
            "path/file access error");
  EXPECT_EQ(KindOf([&] { (void)BeginReplacement(SystemForm(dir.File("dir.dat"))); }),
            "path/file access error");
  EXPECT_EQ(KindOf([&] { (void)BeginReplacement(SystemForm(dir.File("no\\such.dat"))); }),
            "path not found");
  SetFileAttributesW(std::filesystem::path(dir.File("ro.dat")).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(dir.File("ro.dat")), "kept");
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"dir.dat", "ro.dat"}));
}

TEST(WindowsFileErrors, EachCodeOfTheTable) {
  using enum FileRequest;
  using K = FailureKind;
  struct Row {
    unsigned long error;
    FileRequest request;
    FailureKind kind;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, kOpenForReading, K::kFileNotFound},
      {ERROR_FILE_NOT_FOUND, kOpenForWriting, K::kPathNotFound},
      {ERROR_PATH_NOT_FOUND, kOpenForReading, K::kPathNotFound},
      {ERROR_BAD_PATHNAME, kOpenRecords, K::kPathNotFound},
      {ERROR_DIRECTORY, kOpenForWriting, K::kPathNotFound},
      {ERROR_ACCESS_DENIED, kOpenForReading, K::kPathFileAccessError},
      {ERROR_ACCESS_DENIED, kOpenForWriting, K::kPathFileAccessError},
      {ERROR_SHARING_VIOLATION, kOpenForReading, K::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, kRead, K::kPermissionDenied},
      {ERROR_WRITE_PROTECT, kWrite, K::kPermissionDenied},
      {ERROR_CANNOT_MAKE, kOpenForWriting, K::kTooManyFiles},
      {ERROR_CANNOT_MAKE, kOpenRecords, K::kTooManyFiles},
      {ERROR_CANNOT_MAKE, kClose, K::kPathFileAccessError},
      {ERROR_INVALID_DRIVE, kOpenForReading, K::kDeviceUnavailable},
      {ERROR_BAD_UNIT, kRead, K::kDeviceUnavailable},
      {ERROR_BAD_NETPATH, kOpenRecords, K::kDeviceUnavailable},
      {ERROR_BAD_NET_NAME, kOpenRecords, K::kDeviceUnavailable},
      {ERROR_NOT_READY, kRead, K::kDeviceIoError},
      {ERROR_CRC, kRead, K::kDeviceIoError},
      {ERROR_SEEK, kRead, K::kDeviceIoError},
      {ERROR_SECTOR_NOT_FOUND, kRead, K::kDeviceIoError},
      {ERROR_WRITE_FAULT, kWrite, K::kDeviceIoError},
      {ERROR_READ_FAULT, kRead, K::kDeviceIoError},
      {ERROR_SEM_TIMEOUT, kRead, K::kDeviceIoError},
      {ERROR_GEN_FAILURE, kWrite, K::kDeviceIoError},
      {ERROR_IO_DEVICE, kWrite, K::kDeviceIoError},
      {ERROR_DISK_FULL, kWrite, K::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kClose, K::kDiskFull},
      {ERROR_INVALID_NAME, kOpenForReading, K::kBadFileName},
      {ERROR_FILENAME_EXCED_RANGE, kOpenForWriting, K::kBadFileName},
      {ERROR_NOT_ENOUGH_MEMORY, kOpenForReading, K::kOutOfMemory},
      {ERROR_OUTOFMEMORY, kRead, K::kOutOfMemory},
      // Any other refusal: the request's own.
      {ERROR_TOO_MANY_OPEN_FILES, kOpenForReading, K::kFileNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, kOpenForWriting, K::kTooManyFiles},
      {ERROR_TOO_MANY_OPEN_FILES, kOpenRecords, K::kPathFileAccessError},
      {ERROR_INVALID_HANDLE, kRead, K::kPathFileAccessError},
      {ERROR_INVALID_HANDLE, kWrite, K::kPathFileAccessError},
      {ERROR_INVALID_HANDLE, kClose, K::kPathFileAccessError},
      // The length of a file that cannot be had, whatever the code.
      {ERROR_ACCESS_DENIED, kLength, K::kBadRecordNumber},
      {ERROR_DISK_FULL, kLength, K::kBadRecordNumber},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(windows::FailureKindOf(row.error, row.request), row.kind)
        << "error " << row.error << ", request " << static_cast<int>(row.request);
  }
}

// The same table gives what a look at an entry (its attributes) and at a
// list (a search) makes of each code; a drive, a network path or a share
// that is not there holds nothing, for both.
TEST(WindowsFileErrors, EachCodeAsAnEntryAndAsAList) {
  using enum LookUpStatus;
  struct Row {
    unsigned long error;
    LookUpStatus entry;
    LookUpStatus list;
  };
  const Row rows[] = {
      {0, kFound, kFound},
      {ERROR_FILE_NOT_FOUND, kMissing, kFound},  // a search that finds no entry: an empty list
      {ERROR_PATH_NOT_FOUND, kMissing, kMissing},
      {ERROR_INVALID_DRIVE, kMissing, kMissing},
      {ERROR_BAD_NETPATH, kMissing, kMissing},
      {ERROR_BAD_NET_NAME, kMissing, kMissing},
      {ERROR_DIRECTORY, kNotADirectory, kNotADirectory},
      {ERROR_ACCESS_DENIED, kFailed, kNotListable},
      {ERROR_SHARING_VIOLATION, kFailed, kFailed},
      {ERROR_BAD_PATHNAME, kFailed, kFailed},
      {ERROR_TOO_MANY_OPEN_FILES, kFailed, kFailed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(windows::LookUpOf(row.error, LookAt::kEntry, FileRequest::kOpenForReading,
                                "GetFileAttributesW", "/C:/x")
                  .status,
              row.entry)
        << "error " << row.error;
    EXPECT_EQ(windows::LookUpOf(row.error, LookAt::kList, FileRequest::kOpenForReading,
                                "FindFirstFileExW", "/C:/x")
                  .status,
              row.list)
        << "error " << row.error;
  }
  const LookUp failed =
      windows::LookUpOf(ERROR_SHARING_VIOLATION, LookAt::kEntry, FileRequest::kOpenForReading,
                        "GetFileAttributesW", "/C:/GT/gtuser.bbs");
  EXPECT_EQ(failed.failure.kind(), FailureKind::kPermissionDenied);
  EXPECT_EQ(failed.failure.system_error(), static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(failed.failure.call(), std::string("GetFileAttributesW"));
  EXPECT_EQ(failed.failure.file(), "C:\\GT\\gtuser.bbs");  // as Windows users write it
}

// What a refusal names: the call, the file as Windows users write it, and
// the code the system gave.
TEST(WindowsFiles, RefusalsNameTheCallTheFileAndTheCode) {
  TempDir dir;
  WriteBytes(dir.File("locked"), "x");
  const HANDLE holder = CreateFileW(std::filesystem::path(dir.File("locked")).c_str(), GENERIC_READ,
                                    0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  struct Case {
    std::string name;
    unsigned long error;
  };
  const Case cases[] = {{"none", ERROR_FILE_NOT_FOUND}, {"locked", ERROR_SHARING_VIOLATION}};
  for (const Case& c : cases) {
    try {
      (void)OpenRegularFile(SystemForm(dir.File(c.name)), MissingFile::kFail,
                            FileRequest::kOpenForReading);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.call(), std::string("CreateFileW"));
      EXPECT_EQ(failure.file(), dir.File(c.name));
      EXPECT_EQ(failure.system_error(), c.error);
    }
  }
  CloseHandle(holder);
}

// The words are the system's own (wine's differ from Windows'): a message
// without its closing full stop and line end, then the number.
TEST(DescribeSystemError, TheSystemsMessageAndTheNumber) {
  char buffer[128];
  for (const auto& [error, number] : {std::pair<DWORD, std::string>{ERROR_DISK_FULL, "112"},
                                      std::pair<DWORD, std::string>{ERROR_FILE_NOT_FOUND, "2"}}) {
    const std::string words(DescribeSystemError(error, buffer, sizeof(buffer)));
    const std::string ending = " (error " + number + ")";
    ASSERT_GT(words.size(), ending.size() + 1) << words;
    EXPECT_EQ(words.substr(words.size() - ending.size()), ending);
    const char last = words[words.size() - ending.size() - 1];
    EXPECT_TRUE(last != '.' && last != '\n' && last != '\r' && last != ' ') << words;
  }
}

}  // namespace
}  // namespace kelvrn::platform
