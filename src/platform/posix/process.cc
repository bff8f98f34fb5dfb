// The signal guard and the end of the process on POSIX. The guard is set
// and taken off through the system-call table; the end by a signal makes
// its calls directly, from the handler.
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"
#include "platform/process_internal.h"

namespace kelvrn::platform {
namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE, SIGTERM, SIGHUP};
constexpr int kGuardCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);

struct sigaction saved_actions[kGuardCount];
bool saved[kGuardCount] = {};  // the action was taken over, and is put back
bool guard_active = false;
volatile SignalCleanup cleanups[2] = {nullptr, nullptr};

void EndBySignal(int signal_number) {
  for (SignalCleanup cleanup : cleanups) {
    if (cleanup != nullptr) cleanup();
  }
  // End as the signal ends any tool: default disposition, then the signal
  // again, unblocked (direct calls: a handler does not go through the
  // table's hook).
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

void SetSignalCleanup(CleanupSlot slot, SignalCleanup cleanup) {
  cleanups[static_cast<int>(slot)] = cleanup;
}

void BeginRunProtection() {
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
    // A signal whose action cannot be set keeps the one it had: the run
    // goes on without that part of the guard.
    saved[i] = posix::SysSigaction(signal_number, &action, &saved_actions[i]) == 0;
  }
  guard_active = true;
}

void EndRunProtection() {
  if (!guard_active) return;
  for (int i = 0; i < kGuardCount; ++i) {
    if (saved[i]) posix::SysSigaction(kGuardedSignals[i], &saved_actions[i], nullptr);
    saved[i] = false;
  }
  guard_active = false;
}

void EndProcessAtOnce(int status) { _exit(status); }

}  // namespace kelvrn::platform
