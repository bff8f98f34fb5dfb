#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "failure/failure.h"
#include "platform/dos_names_internal.h"
#include "platform/file_system_internal.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

// The absolute path a name parses to, or "bad file name".
std::string Parsed(std::string_view name, std::string_view current = "/home/bbs") {
  try {
    return ParseDosName(name, current).Path();
  } catch (const Failure& failure) {
    return failure.what();
  }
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

TEST(ParseDosName, RefusesWhatDosRefuses) {
  const std::string bad_names[] = {
      "\\DIR\\A*B",
      "\\DIR\\A?",
      std::string("A\x01"
                  "B"),
      std::string("A\0B", 3),
      "A\x1F",
      "A\"B",
      "A+B",
      "A,B",
      "AB:C",
      "C:\\A:B",
      "::",
      "1:\\X",
      "@:\\X",  // the bytes next to the letters are no drives
      "`:\\X",
      "{:\\X",
      "A;B",
      "A<B",
      "A=B",
      "A>B",
      "A[B",
      "A]B",
      "A|B",
      "\\A.B.C\\X",
      "\\...\\X",
      "\\A\\B.C.D",
      "..X",
  };
  for (const std::string& name : bad_names) EXPECT_EQ(Parsed(name), "bad file name") << name;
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

TEST(IsDosDeviceName, TheNineDevicesWithTheirColon) {
  for (const char* name :
       {"COM1:", "com2:", "LPT1:", "lpt2:x", "LPT3:\\A", "PIPE:", "KYBD:", "SCRN:", "Cons:"}) {
    EXPECT_TRUE(IsDosDeviceName(name)) << name;
  }
  for (const char* name : {"COM3:", "COM1", "COM1\\X", "XCOM1:", "CON:", "PRN:", "C:\\COM1:"}) {
    EXPECT_FALSE(IsDosDeviceName(name)) << name;
  }
}

// A directory tree in memory: every path that exists, and whether it is a
// directory; directories in `unreadable` can be searched but not listed.
struct FakeDisk {
  using enum LookUpStatus;

  std::map<std::string, bool> entries;  // path -> is a directory
  std::set<std::string> unreadable;

  static std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  LookUp Probe(const std::string& path) const {
    const std::string parent = Parent(path);
    if (parent != "/" && !entries.contains(parent)) return {kMissing};
    if (parent != "/" && !entries.at(parent)) return {kNotADirectory};
    return {entries.contains(path) ? kFound : kMissing};
  }
  LookUp List(const std::string& directory, std::vector<std::string>& names) const {
    names.clear();
    if (directory != "/" && !entries.contains(directory)) return {kMissing};
    if (directory != "/" && !entries.at(directory)) return {kNotADirectory};
    if (unreadable.contains(directory)) return {kNotListable};
    // Backwards, as a directory may list its entries in any order.
    for (const auto& [path, is_directory] : entries) {
      if (Parent(path) == directory) names.push_back(path.substr(path.rfind('/') + 1));
    }
    std::reverse(names.begin(), names.end());
    return {kFound};
  }
  DirectoryView View() const {
    return DirectoryView{[this](const std::string& path) { return Probe(path); },
                         [this](const std::string& directory, std::vector<std::string>& names) {
                           return List(directory, names);
                         }};
  }
};

TEST(FindDosName, MatchesEachPartWithoutRegardToCase) {
  FakeDisk disk;
  disk.entries = {{"/home", true},
                  {"/home/bbs", true},
                  {"/home/bbs/GTUSER.BBS", false},
                  {"/home/bbs/gt.cnf", false},
                  {"/home/bbs/Gt.Cnf", false},
                  {"/home/bbs/gT.cNF", false},
                  {"/home/bbs/x", true},
                  {"/home/bbs/X", true},
                  {"/home/bbs/X/F", false},
                  {"/locked", true},
                  {"/locked/A", false},
                  {"/home/bbs/FILE", false}};
  disk.unreadable = {"/locked"};
  using enum LookUpStatus;
  struct Case {
    std::string name;
    LookUpStatus status;
    const char* path;
    bool exists;
  };
  const Case cases[] = {
      {"\\HOME\\BBS\\gtuser.bbs", kFound, "/home/bbs/GTUSER.BBS", true},
      // An exact spelling wins; otherwise the first match in byte order.
      {"\\home\\bbs\\gT.cNF", kFound, "/home/bbs/gT.cNF", true},
      {"\\HOME\\BBS\\GT.CNF", kFound, "/home/bbs/Gt.Cnf", true},
      {"\\HOME\\BBS\\X\\F", kFound, "/home/bbs/X/F", true},
      {"\\HOME\\BBS\\x\\F", kFound, "/home/bbs/x/F", false},  // the exact "x", which has no F
      // A file to be created keeps its spelling.
      {"\\HOME\\BBS\\kelvrn.dat", kFound, "/home/bbs/kelvrn.dat", false},
      {"\\HOME\\BBS\\_user.ctl", kFound, "/home/bbs/_user.ctl", false},
      // A directory part with no entry, or one that is not a directory.
      {"\\HOME\\GONE\\gt.cnf", kMissing, "", false},
      {"\\HOME\\BBS\\FILE\\gt.cnf", kNotADirectory, "", false},
      {"\\HOME\\BBS\\FILE\\MORE\\gt.cnf", kNotADirectory, "", false},
      // A directory that cannot be listed finds exact spellings only, and
      // takes no other spelling for a file to create.
      {"\\LOCKED\\A", kFound, "/locked/A", true},
      {"\\LOCKED\\a", kNotListable, "", false},
      {"\\LOCKED\\new", kNotListable, "", false},
      {"\\LOCKED\\a\\deeper", kNotListable, "", false},
      {"\\", kFound, "/", true},
  };
  for (const Case& c : cases) {
    const FoundName found = FindDosName(ParseDosName(c.name, "/").parts, disk.View());
    EXPECT_EQ(found.status, c.status) << c.name;
    if (c.status != kFound) continue;
    EXPECT_EQ(found.Path(), c.path) << c.name;
    EXPECT_EQ(found.exists, c.exists) << c.name;
  }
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
