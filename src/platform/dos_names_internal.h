// The joints of DOS names inside the platform layer: what the neutral name
// rules share with each platform's own half (the root of a drive) and with
// the platform's tests. Nothing above the platform layer includes this.
#ifndef KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_
#define KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace kelvrn::platform {

// True when the name is taken from the current directory: it does not begin
// with a separator, once a drive prefix is passed.
bool IsRelativeDosName(std::string_view name);

// Where names on `drive` start on this file system, as the parts of the
// root directory that ".." never leaves. `drive` is the name's drive letter,
// upper case, or 0 when it names none; `current_directory` is the current
// directory when the caller has it, else empty. POSIX: the root "/" for
// every drive (no parts). Windows: the drive's own root, the part "C:";
// with no letter, the root of the current directory's drive. Each platform
// has its own.
NameParts DriveRoot(char drive, std::string_view current_directory);

// Where the names on a drive mapped to `directory` start, in this file
// system's form (DosName::start): the directory made absolute as this
// system makes a name of its own absolute. `current_directory` is as for
// DriveRoot. Each platform has its own.
//
// POSIX: a directory that begins with "/" as it is written, any other after
// the current directory.
//
// Windows: as Windows resolves a name (GetFullPathNameW): one with a drive
// and a separator ("D:\bbs\lan") on that drive; one that begins with a
// separator ("\bbs\lan", "/bbs/lan") on the current directory's drive; any
// other after the current directory (a drive-relative "D:lan" after it when
// it is on D:, else as Windows has it). A backslash and a slash separate,
// "." and ".." are resolved (".." stays at the root), and dots and blanks
// at the end are dropped, before the long form takes the name as it is. A
// directory that begins with two separators (a share, a device, a name in
// the long form) is none: it raises Failure(path not found).
std::string MappedDirectoryStart(const std::string& directory, std::string_view current_directory);

// True when MappedDirectoryStart needs the current directory for
// `directory`: it is not absolute.
bool MappedDirectoryNeedsCurrentDirectory(const std::string& directory);

// A part of a DOS name as this file system takes it. POSIX: as it is, a
// blank or a dot at its end included (a name may end in them there).
// Windows: without the dots and blanks at its end, as Windows drops them
// from every part of a name it resolves ("GT " and "GT." are "GT"); "." and
// "..", and a part of dots and blanks only, stay as they are.
std::string SystemNamePart(std::string part);

// True when a and b are equal but for the case of ASCII letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_
