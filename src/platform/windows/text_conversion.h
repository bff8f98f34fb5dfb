// Texts between the system's code page 437 bytes and the UTF-16 that the
// Windows calls take, and the system's words for an error.
//
// As a character set, code page 437 is ASCII in 00h-7Fh (control bytes
// included) and the PC's accented letters, box drawing and signs in
// 80h-FFh. A character that code page 437 lacks has no byte: it becomes '?'
// and the conversion says it was not exact, so that a name holding one is
// never taken for another.
#ifndef KELVRN_PLATFORM_WINDOWS_TEXT_CONVERSION_H_
#define KELVRN_PLATFORM_WINDOWS_TEXT_CONVERSION_H_

#include <string>
#include <string_view>

namespace kelvrn::platform {

std::wstring WideFromCp437(std::string_view cp437);

// `exact`, when given, is cleared when a character had no byte.
std::string Cp437FromWide(std::wstring_view wide, bool* exact = nullptr);

// The system's message for a Windows error code, in words, without the
// closing full stop and line end ("There is not enough space on the disk").
std::string SystemMessage(unsigned long error);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_WINDOWS_TEXT_CONVERSION_H_
