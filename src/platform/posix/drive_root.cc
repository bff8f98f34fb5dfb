// Drive letters on POSIX: every drive is this one file system's root, or
// the directory it is mapped to, taken as it is written.
#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"

namespace kelvrn::platform {

NameParts DriveRoot(char, std::string_view) { return NameParts(); }

std::string SystemNamePart(std::string part) { return part; }

std::string MappedDirectoryStart(const std::string& directory, std::string_view current_directory) {
  if (!MappedDirectoryNeedsCurrentDirectory(directory)) return directory;
  std::string start(current_directory.empty() ? CurrentDirectory() : current_directory);
  if (start.empty() || start.back() != '/') start.push_back('/');
  return start + directory;
}

bool MappedDirectoryNeedsCurrentDirectory(const std::string& directory) {
  return directory.empty() || directory[0] != '/';
}

}  // namespace kelvrn::platform
