// The command-line text and the environment, the same on every platform.
#include "platform/process.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/process_internal.h"

namespace kelvrn::platform {

std::string JoinedArguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

std::string CommandLineText(std::string_view command_line) {
  // A start script saved with CR LF line ends hands its carriage return on
  // as the end of the last argument: the command line closes there.
  const std::size_t end = command_line.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) command_line = command_line.substr(0, end);
  std::size_t start = 0;
  while (start < command_line.size() && command_line[start] == ' ') ++start;
  std::string text;
  for (std::size_t i = start; i < command_line.size(); ++i) text += UpperAscii(command_line[i]);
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
