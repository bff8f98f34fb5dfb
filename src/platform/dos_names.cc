#include "platform/dos_names.h"

#include <algorithm>

#include "failure/failure.h"
#include "platform/ascii.h"
#include "platform/dos_names_internal.h"
#include "platform/file_system_internal.h"
#include "platform/process.h"

namespace kelvrn::platform {
namespace {

constexpr std::string_view kDeviceNames[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                             "LPT1", "LPT2", "LPT3", "PIPE"};

// Bytes that DOS refuses anywhere in a name (the drive's colon aside).
constexpr std::string_view kRefusedBytes = "\"+,:;<=>[]|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = LowerAscii(name[0]);
  return letter >= 'a' && letter <= 'z';
}

std::string_view WithoutDrive(std::string_view name) {
  return HasDrive(name) ? name.substr(2) : name;
}

// The directory that the name's drive is mapped to, or null.
const std::string* MappedDirectory(std::string_view name, const DriveDirectories& drives) {
  if (!HasDrive(name)) return nullptr;
  const std::string& directory = drives[static_cast<std::size_t>(LowerAscii(name[0]) - 'a')];
  return directory.empty() ? nullptr : &directory;
}

// The non-empty parts between separators; with `dos_separators` a backslash
// separates too.
std::vector<std::string> SplitParts(std::string_view text, bool dos_separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || text[i] == '/' || (dos_separators && text[i] == '\\');
    if (!end) continue;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

[[noreturn]] void RaiseBadName() { throw Failure(FailureKind::kBadFileName); }

void CheckDosParts(std::string_view rest, const std::vector<std::string>& parts) {
  for (const char c : rest) {
    if (static_cast<unsigned char>(c) < 0x20 || kRefusedBytes.find(c) != std::string_view::npos) {
      RaiseBadName();
    }
  }
  for (const std::string& part : parts) {
    if (part != ".." && std::count(part.begin(), part.end(), '.') > 1) RaiseBadName();
  }
  if (!parts.empty() && parts.back().find_first_of("*?") != std::string::npos) RaiseBadName();
}

std::string JoinEntry(const std::string& directory, const std::string& entry) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(entry);
  return path;
}

// The parts appended to `resolved`: "." dropped, ".." taking the last part
// off, but never one of the first `kept` (a root's parts).
void AppendResolved(NameParts& resolved, std::size_t kept, NameParts parts) {
  for (std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (resolved.size() > kept) resolved.pop_back();
      continue;
    }
    resolved.push_back(std::move(part));
  }
}

}  // namespace

bool IsDosDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  return std::any_of(
      std::begin(kDeviceNames), std::end(kDeviceNames),
      [&](std::string_view device) { return SameNameIgnoringCase(name.substr(0, 4), device); });
}

bool IsRelativeDosName(std::string_view name) {
  const std::string_view rest = WithoutDrive(name);
  return rest.empty() || !IsSeparator(rest[0]);
}

DriveDirectories DriveDirectoriesOf(const char* const* environment) {
  DriveDirectories drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    drives[static_cast<std::size_t>(letter - 'A')] =
        EnvironmentValue(environment, std::string("KELVRN_DRIVE_") + letter);
  }
  return drives;
}

bool NeedsCurrentDirectory(std::string_view name, const DriveDirectories& drives) {
  const std::string* mapped = MappedDirectory(name, drives);
  if (mapped != nullptr) return MappedDirectoryNeedsCurrentDirectory(*mapped);
  return IsRelativeDosName(name);
}

DosName ParseDosName(std::string_view name, std::string_view current_directory,
                     const DriveDirectories& drives) {
  const std::string_view rest = WithoutDrive(name);
  std::vector<std::string> given = SplitParts(rest, true);
  CheckDosParts(rest, given);
  for (std::string& part : given) part = SystemNamePart(std::move(part));

  DosName parsed;
  NameParts root;  // the parts at the start that ".." never leaves
  NameParts whole;
  const std::string* mapped = MappedDirectory(name, drives);
  if (mapped != nullptr) {
    // The drive's directory is its root: a name on the drive starts there,
    // whether or not it begins with a separator.
    parsed.start = MappedDirectoryStart(*mapped, current_directory);
  } else {
    root = DriveRoot(HasDrive(name) ? UpperAscii(name[0]) : '\0', current_directory);
    whole = root;
    if (IsRelativeDosName(name)) {
      NameParts current = SplitParts(current_directory, false);
      const bool on_the_drive = current.size() >= root.size() &&
                                std::equal(root.begin(), root.end(), current.begin(),
                                           [](const std::string& a, const std::string& b) {
                                             return SameNameIgnoringCase(a, b);
                                           });
      if (on_the_drive) whole = std::move(current);
    }
  }
  whole.insert(whole.end(), given.begin(), given.end());
  AppendResolved(parsed.parts, root.size(), std::move(whole));
  if (parsed.Path().size() >= LongestPath()) RaiseBadName();
  return parsed;
}

std::string DosName::Path() const {
  std::string path = start;
  for (const std::string& part : parts) path = JoinEntry(path, part);
  return path;
}

DirectoryView DiskDirectoryView(FileRequest request) {
  return DirectoryView{[request](const std::string& path) { return ProbeEntry(path, request); },
                       [request](const std::string& directory, std::vector<std::string>& names) {
                         return ListDirectory(directory, names, request);
                       }};
}

std::string FoundName::Path() const {
  return entry.empty() ? directory : JoinEntry(directory, entry);
}

FoundName FindDosName(const NameParts& parts, const DirectoryView& view, const std::string& start) {
  FoundName found;
  found.directory = start;
  found.exists = true;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    std::string entry;
    bool exists = true;
    const LookUp probed = view.probe(JoinEntry(found.directory, part));
    if (probed.status == LookUpStatus::kFound) {
      entry = part;
    } else if (probed.status == LookUpStatus::kMissing) {
      const LookUp listed = view.list(found.directory, names);
      if (listed.status == LookUpStatus::kNotListable) {
        names.clear();  // not readable: only an exact spelling can be found
      } else if (listed.status != LookUpStatus::kFound) {
        found.status = listed.status;
        found.failure = listed.failure;
        return found;
      }
      const std::string* best = nullptr;
      for (const std::string& name : names) {
        if (SameNameIgnoringCase(name, part) && (best == nullptr || name < *best)) best = &name;
      }
      if (best != nullptr) {
        entry = *best;
      } else if (listed.status == LookUpStatus::kNotListable) {
        // The entry may be there in another spelling: never take the part
        // for a file to create beside it.
        found.status = LookUpStatus::kNotListable;
        return found;
      } else if (last) {
        entry = part;
        exists = false;
      } else {
        found.status = LookUpStatus::kMissing;
        return found;
      }
    } else {
      found.status = probed.status;
      found.failure = probed.failure;
      return found;
    }
    if (last) {
      found.entry = entry;
      found.exists = exists;
    } else {
      found.directory = JoinEntry(found.directory, entry);
    }
  }
  return found;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace kelvrn::platform
