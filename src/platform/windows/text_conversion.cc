#include "platform/windows/text_conversion.h"

#include <windows.h>

#include <array>

#include "platform/terminal.h"
#include "platform/terminal_internal.h"

namespace kelvrn::platform {
namespace {

wchar_t WideOf(unsigned char byte) {
  return byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(Cp437Character(byte));
}

// The byte of each character of 80h-FFh, looked up by a scan of the 128
// (the texts converted are short: names and the command line).
bool HighByteOf(wchar_t character, unsigned char& byte) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (WideOf(static_cast<unsigned char>(b)) == character) {
      byte = static_cast<unsigned char>(b);
      return true;
    }
  }
  return false;
}

}  // namespace

std::wstring WideFromCp437(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (const char c : cp437) wide += WideOf(static_cast<unsigned char>(c));
  return wide;
}

std::string Cp437FromWide(std::wstring_view wide, bool* exact) {
  std::string text;
  text.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    unsigned char byte = '?';
    if (c < 0x80) {
      byte = static_cast<unsigned char>(c);
    } else if (!HighByteOf(c, byte)) {
      if (exact != nullptr) *exact = false;
      // A pair of surrogates is one character.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) ++i;
    }
    text += static_cast<char>(byte);
  }
  return text;
}

std::string SystemMessage(unsigned long error) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string message = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "Windows error " + std::to_string(error);
  return message;
}

}  // namespace kelvrn::platform
