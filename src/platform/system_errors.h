// The operating system's own words for its error numbers, for the
// last-resort message that names what the system refused.
#ifndef KELVRN_PLATFORM_SYSTEM_ERRORS_H_
#define KELVRN_PLATFORM_SYSTEM_ERRORS_H_

#include <cstddef>
#include <string_view>

namespace kelvrn::platform {

// The system's message for the error number `error` (a Failure's
// system_error) and the number, written into `buffer` and cut to fit it,
// allocating nothing: "No space left on device (errno 28)" on POSIX,
// "There is not enough space on the disk (error 112)" on Windows.
std::string_view DescribeSystemError(unsigned long error, char* buffer, std::size_t size);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_SYSTEM_ERRORS_H_
