// The helpers that hold on every platform: byte files, names, the failure
// screen in an output, the paths of the built program and of the sources.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace kelvrn::testing {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string UserRecord(const std::string& name) {
  std::string record(512, '\0');
  const std::string field = name.substr(0, 31);
  record.replace(1, field.size(), field);
  return record;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::optional<FailureScreen> FindFailureScreen(const std::string& output) {
  static const std::string heading = "\a*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***\r\n\r\n";
  static const std::string closing = "   Please refer to the documentation for help!\r\n";
  const std::size_t at = output.find(heading);
  if (at == std::string::npos) return std::nullopt;
  const std::string rest = output.substr(at + heading.size());
  if (rest.size() < closing.size() ||
      rest.compare(rest.size() - closing.size(), closing.size(), closing) != 0) {
    return std::nullopt;
  }
  FailureScreen screen{output.substr(0, at), rest.substr(0, rest.size() - closing.size())};
  if (!screen.code_line.empty() && !StartsWith(screen.code_line, "   Error opening ")) {
    return std::nullopt;
  }
  return screen;
}

namespace {
std::string program_path = KELVRN_BINARY;
}  // namespace

const char* ProgramPath() { return program_path.c_str(); }

void UseProgramAt(const std::string& path) { program_path = path; }

std::string SourcePath(const std::string& relative) {
  return std::string(KELVRN_SOURCE_DIR) + "/" + relative;
}

}  // namespace kelvrn::testing
