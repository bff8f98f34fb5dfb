#include "support/host_directory.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace kelvrn::testing {

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string UserRecord(const std::string& name) {
  std::string record(512, '\0');
  const std::string field = name.substr(0, 31);
  record.replace(1, field.size(), field);
  return record;
}

std::string UserRecords(const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) bytes += UserRecord(name);
  return bytes;
}

HostDirectory::HostDirectory(const HostLayout& layout) : layout_(layout) { Make(); }

HostDirectory::HostDirectory(const HostLayout& layout, const std::string& scratch_parent)
    : layout_(layout), root_(scratch_parent) {
  Make();
}

std::string HostDirectory::LanPath() const {
  std::string path = lan_;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string HostDirectory::File(const std::string& name) const {
  const std::vector<std::string>& upper = layout_.upper_case;
  const bool upper_case = std::find(upper.begin(), upper.end(), name) != upper.end();
  const HostFile* file = nullptr;
  if (name == kCallerFileName) file = &layout_.caller_file;
  if (name == kConfigurationName) file = &layout_.configuration;
  if (name == kUserControlFileName) file = &layout_.user_control_file;
  if (name == kHandOffFileName) file = &layout_.hand_off_file;
  if (file == nullptr) throw std::invalid_argument("no host file " + name);
  const bool made = file->kind != HostFileKind::kNone;
  const std::string& directory = name == kUserControlFileName && !lan_.empty() ? lan_ : home_;
  return JoinPath(directory, upper_case && made ? Upper(name) : name);
}

void HostDirectory::Make() {
  home_ = layout_.home_directory.empty() ? root_.path() : root_.File(layout_.home_directory);
  std::filesystem::create_directories(FileSystemPath(home_));
  if (!layout_.lan_directory.empty()) {
    lan_ = root_.File(layout_.lan_directory);
    std::filesystem::create_directories(FileSystemPath(lan_));
  }
  const std::pair<const char*, const HostFile*> files[] = {
      {kCallerFileName, &layout_.caller_file},
      {kConfigurationName, &layout_.configuration},
      {kUserControlFileName, &layout_.user_control_file},
      {kHandOffFileName, &layout_.hand_off_file},
  };
  for (const auto& [name, file] : files) {
    const std::string path = File(name);
    switch (file->kind) {
      case HostFileKind::kExample:
        WriteBytes(path, ReadBytes(SourcePath(std::string("examples/") + name)));
        break;
      case HostFileKind::kBytes: {
        std::string bytes = file->bytes;
        if (name == std::string(kConfigurationName)) {
          for (std::size_t at = 0; (at = bytes.find("{lan}", at)) != std::string::npos;) {
            if (lan_.empty())
              throw std::invalid_argument("{lan} in a layout without a LAN directory");
            bytes.replace(at, 5, LanPath());
            at += LanPath().size();
          }
        }
        WriteBytes(path, bytes);
        break;
      }
      case HostFileKind::kNone:
        break;
      case HostFileKind::kDirectory:
        std::filesystem::create_directory(FileSystemPath(path));
        break;
    }
  }
  for (const auto& [relative, bytes] : layout_.other_files) {
    const std::string path = root_.File(relative);
    std::filesystem::create_directories(FileSystemPath(path).parent_path());
    WriteBytes(path, bytes);
  }
}

}  // namespace kelvrn::testing
