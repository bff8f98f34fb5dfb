// The process on Windows: the arguments, the command line and the
// environment from their UTF-16 forms, the console's break keys and its end
// events, and the end of the process.
#include "platform/process.h"

#include <windows.h>

#include <cwchar>

#include "platform/process_internal.h"
#include "platform/windows/command_line.h"
#include "platform/windows/run_end.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/text_conversion.h"

namespace kelvrn::platform {
namespace {

SRWLOCK run_end_lock = SRWLOCK_INIT;
volatile SignalCleanup cleanups[2] = {nullptr, nullptr};
bool guard_active = false;

// The status that a console program ends with when its console goes.
constexpr UINT kEndedByConsoleEvent = 0xC000013A;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;  // the break keys do not interrupt the run
    default:
      break;
  }
  // The console is closing, the user logging off or the system shutting
  // down: the console is left as it was, and the process ends here; a new
  // file that has not taken its name yet goes with its handle. (This
  // thread's calls are direct: the hook of the system-call table counts
  // the run's own.)
  AcquireSRWLockExclusive(&run_end_lock);
  for (SignalCleanup cleanup : cleanups) {
    if (cleanup != nullptr) cleanup();
  }
  TerminateProcess(GetCurrentProcess(), kEndedByConsoleEvent);
  return TRUE;
}

}  // namespace

namespace windows {

RunEndHeld::RunEndHeld() { AcquireSRWLockExclusive(&run_end_lock); }
RunEndHeld::~RunEndHeld() { ReleaseSRWLockExclusive(&run_end_lock); }

}  // namespace windows

std::wstring_view TextAfterProgramName(std::wstring_view command_line) {
  if (!command_line.empty() && command_line[0] == L'"') {
    const std::size_t closing = command_line.find(L'"', 1);
    return closing == std::wstring_view::npos ? std::wstring_view()
                                              : command_line.substr(closing + 1);
  }
  const std::size_t separator = command_line.find_first_of(L" \t");
  return separator == std::wstring_view::npos ? std::wstring_view()
                                              : command_line.substr(separator);
}

ProgramArguments::ProgramArguments(int, const char* const*) {
  int count = 0;
  wchar_t** wide_argv = nullptr;
  // Without the runtime's split there are no arguments (no option word);
  // the home path is the command line's own text all the same.
  if (!windows::SysGetMainArgs(count, wide_argv)) {
    count = 0;
    wide_argv = nullptr;
  }
  for (int i = 0; i < count && wide_argv != nullptr; ++i) {
    texts_.push_back(Cp437FromWide(wide_argv[i]));
  }
  const std::size_t arguments = texts_.size();
  // The home path is the text after the name as it was typed: the runtime's
  // split above loses its blanks, tabs and quotes.
  command_line_ = Cp437FromWide(TextAfterProgramName(GetCommandLineW()));
  // The block itself rather than the runtime's copy: every entry as the
  // system holds it, in its order.
  wchar_t* block = windows::SysGetEnvironmentStringsW();
  if (block != nullptr) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      texts_.push_back(Cp437FromWide(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    (i < arguments ? argv_ : environment_).push_back(texts_[i].c_str());
  }
  argv_.push_back(nullptr);
  environment_.push_back(nullptr);
}

void SetSignalCleanup(CleanupSlot slot, SignalCleanup cleanup) {
  cleanups[static_cast<int>(slot)] = cleanup;
}

void BeginRunProtection() {
  if (guard_active) return;
  // Ctrl+C and Ctrl+Break are ignored from the start to the end of the run
  // (where the handler cannot be set, the run goes on without it).
  windows::SysSetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  guard_active = true;
}

void EndRunProtection() {
  if (!guard_active) return;
  windows::SysSetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  guard_active = false;
}

void EndProcessAtOnce(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) Sleep(INFINITE);  // TerminateProcess does not return to its own process
}

}  // namespace kelvrn::platform
