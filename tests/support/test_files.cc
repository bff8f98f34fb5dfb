// The helpers that hold on every platform: byte files, names, the failure a
// step raises, the paths of the built program and of the sources.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "failure/failure.h"
#include "support/test_support.h"

namespace kelvrn::testing {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FileSystemPath(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(FileSystemPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), ignored));
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::string KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "none";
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
