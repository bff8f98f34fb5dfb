#include "run/last_resort_line.h"

#include "platform/system_errors.h"

namespace kelvrn {

void WriteLastResortLine(const Failure& failure, std::string_view when,
                         void (*write)(std::string_view bytes)) {
  write("kelvrn: ");
  write(failure.what());
  write(when);
  const std::string_view call = failure.call();
  if (!call.empty()) {
    write(": ");
    write(call);
    if (!failure.file().empty()) {
      write(" ");
      write(failure.file());
    }
    if (failure.system_error() != 0) {
      char message[256];
      write(": ");
      write(platform::DescribeSystemError(failure.system_error(), message, sizeof(message)));
    }
  }
  write("\n");
}

}  // namespace kelvrn
