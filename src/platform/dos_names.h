// DOS file names carried over to this file system.
//
// The host's names come as DOS writes them: 'C:\GT\gtuser.bbs', often upper
// cased ('/HOME/BBS' from the command line), with either separator. They are
// taken in two steps:
//
// 1. ParseDosName, without touching the disk: a backslash or a slash
//    separates parts, and empty parts (two separators in a row, one at the
//    end) are ignored. A drive letter that is mapped to a directory, the
//    way a DOS emulator mounts one drive on one directory, stands for that
//    directory: with C: on /srv/bbs/drive_c, "C:\GT", "c:/gt" and the
//    drive-relative "C:GT" (there is no current directory per drive) all
//    start there. Any other drive prefix ("C:", any letter) stands for the
//    root that DriveRoot gives: on POSIX this one file system, "C:\GT" is
//    "/GT"; on Windows the drive itself. A name that does not begin with a
//    separator, with or without a drive ("GT", "C:GT"), is taken from the
//    current directory when that lies on the name's drive (on POSIX every
//    such drive letter shares the one current directory); on another drive
//    it starts at that drive's root, since there is no current directory
//    per drive. Parts "." and ".." are then resolved, ".." at the root (or
//    at a mapped directory) staying there. The DOS checks of a name stay:
//    no control byte, no
//    " + , : ; < = > [ ] |, no colon other than the drive's, no * or ? in the
//    last part, no part with more than one dot other than "..". Parts are not
//    shortened to 8.3, and the DOS limit of 129 characters is replaced by
//    the file system's own (LongestPath). A name beginning with a device name and a colon ("COM1:")
//    names a device.
//
// 2. FindDosName: each part is matched against the entries of its directory
//    without regard to ASCII letter case: an entry spelled exactly as the
//    part first, else the case-insensitive match that comes first in byte
//    order. So "/HOME/BBS" finds /home/bbs and "\gtuser.bbs" finds
//    GTUSER.BBS. A last part with no match keeps its spelling, for a file
//    that is to be created ("kelvrn.dat", "_user.ctl"). A directory whose
//    entries cannot be listed (it may be searched but not read) finds the
//    exact spelling only, and a part with no such entry is not found there,
//    so that no second file is ever made beside one spelled in another case.
#ifndef KELVRN_PLATFORM_DOS_NAMES_H_
#define KELVRN_PLATFORM_DOS_NAMES_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kelvrn::platform {

// True when the name begins with KYBD, SCRN, CONS, COM1, COM2, LPT1, LPT2,
// LPT3 or PIPE in any letter case, followed by a colon.
bool IsDosDeviceName(std::string_view name);

// The directory that each drive letter A to Z stands for, as the environment
// names it; empty for a letter that is not mapped.
using DriveDirectories = std::array<std::string, 26>;

// The drive directories of the environment: KELVRN_DRIVE_A to KELVRN_DRIVE_Z,
// the letter upper case in the name (KELVRN_DRIVE_C=/srv/bbs/drive_c). A
// variable with an empty value maps nothing. A directory is a name of this
// file system, made absolute as MappedDirectoryStart says.
DriveDirectories DriveDirectoriesOf(const char* const* environment);

// The parts of a name, from where it starts down.
using NameParts = std::vector<std::string>;

struct DosName {
  // Where the parts start: the root "/", or the directory of a mapped drive,
  // taken as it is (it is a name of this file system, not a DOS name).
  std::string start = "/";
  NameParts parts;
  // start followed by the parts, each after a slash.
  std::string Path() const;
};

// True when parsing the name needs the current directory: a relative name
// on a drive that is not mapped, or a mapped drive whose directory is not
// absolute.
bool NeedsCurrentDirectory(std::string_view name, const DriveDirectories& drives);

// Step 1 above for a name that is not a device name. `current_directory` is
// an absolute path of this file system, used only when
// NeedsCurrentDirectory; its own parts are taken as they are (they are not
// DOS names). Raises Failure(bad file name) when the name is not acceptable.
DosName ParseDosName(std::string_view name, std::string_view current_directory,
                     const DriveDirectories& drives = {});

// The disk as FindDosName sees it.
struct DirectoryView {
  // Whether the entry `path` exists, links not followed.
  std::function<LookUp(const std::string& path)> probe;
  // The entry names of `directory`, without "." and "..".
  std::function<LookUp(const std::string& directory, std::vector<std::string>& names)> list;
};

// The directories of the file system itself; refusals other than a missing
// entry get the kind they have for `request`.
DirectoryView DiskDirectoryView(FileRequest request);

struct FoundName {
  // kFound, or what stopped the search: kMissing when a directory part has
  // no entry of that name in any case, kNotADirectory when a part above the
  // last is not a directory, kNotListable when a directory that cannot be
  // listed has no entry spelled exactly as the part, or kFailed as the view
  // reported it (`failure`).
  LookUpStatus status = LookUpStatus::kFound;
  Failure failure{FailureKind::kPathNotFound};
  std::string directory;     // the directory that holds the last part, found
  std::string entry;         // the last part: the entry found, or as spelled; empty for the root
  bool exists = false;       // the entry was found
  std::string Path() const;  // directory joined with entry
};

// Step 2 above. A directory that cannot be listed (permission to search it
// but not to read it) still finds entries spelled exactly; a part that it
// holds in no such spelling stops the search with kNotListable, the last
// part too. The search starts at `start`, a directory already found for the
// parts above `parts` (or a name's own start).
FoundName FindDosName(const NameParts& parts, const DirectoryView& view,
                      const std::string& start = "/");

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_DOS_NAMES_H_
