// DOS names on every platform: the names DOS refuses, its device names, and
// the case-blind match of each part against a directory's entries.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "failure/failure.h"
#include "support/parsed_names.h"

namespace kelvrn::platform {
namespace {

// The path a name parses to from the current directory /home/bbs (or
// another), or the kind of the failure that refuses it.
std::string Parsed(std::string_view name, std::string_view current = "/home/bbs") {
  return testing::Parsed(name, current);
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

}  // namespace
}  // namespace kelvrn::platform
