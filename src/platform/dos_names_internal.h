// The joints of DOS names inside the platform layer: what the neutral name
// rules share with each platform's own half (the root of a drive) and with
// the platform's tests. Nothing above the platform layer includes this.
#ifndef KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_
#define KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_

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

// True when a and b are equal but for the case of ASCII letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_DOS_NAMES_INTERNAL_H_
