#include "services/printed_output.h"

#include <unistd.h>

#include <cstdlib>

#include "services/text_files.h"

namespace kelvrn {
namespace {

// Placeholder console: redirected byte stream only, until the console model
// and the terminal writer are built.
int routed_channel = 0;
std::string pending;

void Flush() {
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = ::write(1, pending.data() + done, pending.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  pending.clear();
}

void Emit(const std::string& bytes) {
  if (routed_channel != 0) {
    WriteBytes(routed_channel, bytes);
    return;
  }
  pending += bytes;
}

void EndStatement() {
  const int channel = routed_channel;
  routed_channel = 0;
  if (channel != 0) {
    WriteBytes(channel, "\r\n");
  } else {
    pending += "\r\n";
    Flush();
  }
}

}  // namespace

void StartConsole() {}
void EndConsole() { Flush(); }
bool ConsoleRedirected() { return true; }

std::string PrintedInteger(std::int32_t value) {
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

void PrintText(const Text& text) { Emit(text); }
void PrintLine(const Text& text) {
  Emit(text);
  EndStatement();
}
void PrintIntegerLine(std::int32_t value) { PrintLine(PrintedInteger(value)); }
void RouteStatement(int channel) { routed_channel = channel; }
void CancelRouting() { routed_channel = 0; }
void SetTextColour(int, int) {}
void ClearScreen() {}
void SoundBell() { pending += '\a'; }

}  // namespace kelvrn
