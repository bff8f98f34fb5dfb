// Helpers of the tests that exist on Windows only: the tests' UTF-8 texts
// as the UTF-16 of the system's calls and back.
#ifndef KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
#define KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_

#include <string>

namespace kelvrn::testing {

// UTF-8 as UTF-16, and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_WINDOWS_WINDOWS_SUPPORT_H_
