// Drive letters on POSIX: every drive is this one file system's root.
#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"

namespace kelvrn::platform {

NameParts DriveRoot(char, std::string_view) { return NameParts(); }

}  // namespace kelvrn::platform
