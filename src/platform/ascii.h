// Letter case of the ASCII letters only: DOS names and the command line
// change case for a to z and A to Z, never for any other byte.
#ifndef KELVRN_PLATFORM_ASCII_H_
#define KELVRN_PLATFORM_ASCII_H_

namespace kelvrn::platform {

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_ASCII_H_
