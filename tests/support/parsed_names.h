// The DOS-name tests' one reading of a parse: the path a name parses to, or
// the kind of the failure that refuses it.
#ifndef KELVRN_TESTS_SUPPORT_PARSED_NAMES_H_
#define KELVRN_TESTS_SUPPORT_PARSED_NAMES_H_

#include <string>
#include <string_view>

#include "failure/failure.h"
#include "platform/dos_names.h"

namespace kelvrn::testing {

// The path of this file system that `name` parses to from `current`, or
// "bad file name" (the failure's kind) when the name is refused.
inline std::string Parsed(std::string_view name, std::string_view current) {
  try {
    return platform::ParseDosName(name, current).Path();
  } catch (const Failure& failure) {
    return failure.what();
  }
}

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_PARSED_NAMES_H_
