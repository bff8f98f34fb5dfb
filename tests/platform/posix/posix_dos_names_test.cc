// DOS names as POSIX takes them: every drive is the root of the one file
// system or a directory mapped to it, the file system's own limit on a
// path, and names found on a real directory whose entries differ in case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"
#include "platform/file_system_internal.h"
#include "support/parsed_names.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

// The path a name parses to from the current directory /home/bbs (or
// another), or the kind of the failure that refuses it.
std::string Parsed(std::string_view name, std::string_view current = "/home/bbs") {
  return testing::Parsed(name, current);
}

TEST(ParseDosName, SeparatorsDrivesDotsAndTheCurrentDirectory) {
  struct Case {
    std::string name;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\GT", "/GT"},
      {"c:/gt/", "/gt"},
      {"\\\\BBS//FILES\\\\", "/BBS/FILES"},
      {"\\A\\.\\B\\..\\C", "/A/C"},
      {"\\..\\..\\X", "/X"},  // ".." at the root stays there
      {"\\", "/"},
      {"GT\\X.DAT", "/home/bbs/GT/X.DAT"},
      {"C:GT", "/home/bbs/GT"},  // relative on the drive: the one current directory
      {"C:", "/home/bbs"},
      {"..\\X", "/home/X"},
      {".\\.\\X", "/home/bbs/X"},
      {"\\LONGDIRECTORYNAME\\verylongfilename.extension",
       "/LONGDIRECTORYNAME/verylongfilename.extension"},
      {"\\.HIDDEN\\A.", "/.HIDDEN/A."},
      {"\\DIR*\\X", "/DIR*/X"},  // wildcards matter in the last part only
      {"\\\x80\xE9", "/\x80\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.name), c.path) << c.name;
  // The current directory's own parts are not DOS names and are not checked.
  EXPECT_EQ(Parsed("X", "/srv/a+b;c"), "/srv/a+b;c/X");
}

TEST(ParseDosName, MappedDrivesStartAtTheirDirectories) {
  const char* environment[] = {
      "KELVRN_DRIVE_C=/srv/bbs/drive_c",
      "KELVRN_DRIVE_F=/mnt/lan/",
      "KELVRN_DRIVE_D=drive_d",
      "KELVRN_DRIVE_e=/lower",  // the letter is upper case in the name
      "KELVRN_DRIVE_G=",        // an empty value maps nothing
      "KELVRN_DRIVE_HH=/longer",
      "KELVRN_DRIVE_I=C:\\lan",  // no drive has a root of its own: relative
      nullptr};
  const DriveDirectories drives = DriveDirectoriesOf(environment);
  struct Case {
    std::string name;
    const char* path;
    bool needs_current;
  };
  const Case cases[] = {
      {"C:\\GT\\GT.CNF", "/srv/bbs/drive_c/GT/GT.CNF", false},
      {"c:/gt/gt.cnf", "/srv/bbs/drive_c/gt/gt.cnf", false},
      {"C:GT", "/srv/bbs/drive_c/GT", false},  // no current directory per drive
      {"C:", "/srv/bbs/drive_c", false},
      {"C:\\..\\..\\X\\.", "/srv/bbs/drive_c/X", false},  // ".." stops at the drive's root
      {"F:\\DATA", "/mnt/lan/DATA", false},
      {"D:\\X", "/home/bbs/drive_d/X", true},  // a directory relative to the current one
      {"E:\\X", "/X", false},
      {"E:X", "/home/bbs/X", true},
      {"G:\\X", "/X", false},
      {"H:\\X", "/X", false},
      {"I:\\X", "/home/bbs/C:\\lan/X", true},
      {"\\X", "/X", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDosName(c.name, "/home/bbs", drives).Path(), c.path) << c.name;
    EXPECT_EQ(NeedsCurrentDirectory(c.name, drives), c.needs_current) << c.name;
  }
  // The mapped directory's own spelling is not checked; the DOS name is.
  const char* odd[] = {"KELVRN_DRIVE_C=/a+b;c", nullptr};
  EXPECT_EQ(ParseDosName("C:\\X", "/", DriveDirectoriesOf(odd)).Path(), "/a+b;c/X");
  EXPECT_THROW(ParseDosName("C:\\A:B", "/", drives), Failure);
}

TEST(ParseDosName, TheFileSystemsLimitReplacesTheDosLimit) {
  // "/" + parts of 200 bytes: one byte less than the longest path fits, the
  // longest does not.
  std::string name;
  const std::size_t longest = LongestPath();
  while (name.size() + 201 < longest - 1) name += "\\" + std::string(200, 'A');
  const std::string fits = name + "\\" + std::string(longest - 2 - name.size(), 'B');
  ASSERT_EQ(fits.size(), longest - 1);
  EXPECT_EQ(Parsed(fits).size(), longest - 1);
  EXPECT_EQ(Parsed(fits + "B"), "bad file name");
}

TEST(FindDosName, OnARealDirectory) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("Host"));
  testing::WriteBytes(dir.File("Host/GTUSER.BBS"), "x");
  testing::WriteBytes(dir.File("Host/gtuser.bbs.old"), "x");
  testing::WriteBytes(dir.File("plain"), "x");
  std::string upper = dir.path();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const FoundName found = FindDosName(ParseDosName(upper + "\\HOST\\gtuser.bbs", "/").parts,
                                      DiskDirectoryView(FileRequest::kOpenForReading));
  EXPECT_EQ(found.status, LookUpStatus::kFound);
  EXPECT_EQ(found.Path(), dir.File("Host/GTUSER.BBS"));
  EXPECT_TRUE(found.exists);

  const FoundName created = FindDosName(ParseDosName(upper + "\\host\\kelvrn.dat", "/").parts,
                                        DiskDirectoryView(FileRequest::kOpenForReading));
  EXPECT_EQ(created.Path(), dir.File("Host/kelvrn.dat"));
  EXPECT_FALSE(created.exists);

  EXPECT_EQ(FindDosName(ParseDosName(upper + "\\NONE\\X", "/").parts,
                        DiskDirectoryView(FileRequest::kOpenForReading))
                .status,
            LookUpStatus::kMissing);
  EXPECT_EQ(FindDosName(ParseDosName(upper + "\\PLAIN\\X", "/").parts,
                        DiskDirectoryView(FileRequest::kOpenForReading))
                .status,
            LookUpStatus::kNotADirectory);
}

}  // namespace
}  // namespace kelvrn::platform
