#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/ascii.h"

namespace kelvrn::platform {
namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE, SIGTERM, SIGHUP};
constexpr int kGuardCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);

struct sigaction saved_actions[kGuardCount];
bool guard_active = false;
volatile SignalCleanup cleanups[2] = {nullptr, nullptr};

void EndBySignal(int signal_number) {
  for (SignalCleanup cleanup : cleanups) {
    if (cleanup != nullptr) cleanup();
  }
  // End as the signal ends any tool: default disposition, then the signal
  // again, unblocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // A start script saved with CR LF line ends hands its carriage return on
  // as the end of the last argument: the command line closes there.
  const std::size_t carriage_return = joined.find('\r');
  if (carriage_return != std::string::npos) joined.resize(carriage_return);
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

void SetSignalCleanup(CleanupSlot slot, SignalCleanup cleanup) {
  cleanups[static_cast<int>(slot)] = cleanup;
}

void BeginSignalGuard() {
  if (guard_active) return;
  for (int i = 0; i < kGuardCount; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    const int signal_number = kGuardedSignals[i];
    if (signal_number == SIGTERM || signal_number == SIGHUP) {
      action.sa_handler = EndBySignal;
      sigaddset(&action.sa_mask, SIGTERM);
      sigaddset(&action.sa_mask, SIGHUP);
    } else {
      action.sa_handler = SIG_IGN;
    }
    sigaction(signal_number, &action, &saved_actions[i]);
  }
  guard_active = true;
}

void EndSignalGuard() {
  if (!guard_active) return;
  for (int i = 0; i < kGuardCount; ++i) sigaction(kGuardedSignals[i], &saved_actions[i], nullptr);
  guard_active = false;
}

}  // namespace kelvrn::platform
