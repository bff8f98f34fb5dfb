// The command-line text and the environment, the same on every platform.
#include "platform/process.h"

#include <cstring>

#include "platform/ascii.h"

namespace kelvrn::platform {

std::string CommandLineText(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  std::size_t start = 0;
  while (start < joined.size() && joined[start] == ' ') ++start;
  std::string text;
  for (std::size_t i = start; i < joined.size(); ++i) text += UpperAscii(joined[i]);
  return text;
}

std::string EnvironmentValue(const char* const* environment, const std::string& name) {
  if (environment == nullptr) return std::string();
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') {
      return std::string(*entry + name.size() + 1);
    }
  }
  return std::string();
}

}  // namespace kelvrn::platform
