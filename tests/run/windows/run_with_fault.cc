// One whole run (RunSequence) with one call of the Windows system-call table
// failed, for the whole-run fault sweep (windows_fault_sweep_test.cc), which
// starts this program once for every call and error:
//
//   run_with_fault CALL ERROR [LOG]
//
// CALL is the index of the call to fail, counted from the start of the run
// (-1: none), ERROR the Windows error code it fails with. With LOG, the
// names of the calls that the run made go to that file afterwards, one a
// line. The home path comes from GTPATH, as the test sets the environment;
// the run's standard output and standard error are the test's. The exit
// status is RunSequence's.
#include <windows.h>
// (after windows.h, whose types it takes)
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/process.h"
#include "platform/windows/system_calls.h"
#include "run/run_sequence.h"

namespace {

using kelvrn::platform::windows::SystemCall;

long chosen_call = -1;
DWORD chosen_error = 0;

// The calls of the run, kept without an allocation while it runs.
constexpr std::size_t kMostCalls = 8192;
std::vector<SystemCall> calls;

DWORD Hook(SystemCall call, long index) {
  if (calls.size() < kMostCalls) calls.push_back(call);
  return index == chosen_call ? chosen_error : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  chosen_call = std::strtol(argv[1], nullptr, 10);
  chosen_error = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  const kelvrn::platform::ProgramArguments arguments(argc, argv);
  calls.reserve(kMostCalls);
  namespace windows = kelvrn::platform::windows;
  windows::ResetSystemCalls();
  windows::SystemCalls().hook = Hook;
  const int status = kelvrn::RunSequence("", arguments.environment());
  windows::SystemCalls().hook = nullptr;
  if (argc > 3) {
    // The log's name as it was given, whatever the code page lacks.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count < 4) return 3;
    std::ofstream log(std::filesystem::path(wide[3]), std::ios::binary);
    LocalFree(wide);
    for (const SystemCall call : calls) log << windows::SystemCallName(call) << '\n';
    if (!log) return 3;
  }
  return status;
}
