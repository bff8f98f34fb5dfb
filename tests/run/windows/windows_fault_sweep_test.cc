// Whole runs with each call of the Windows system-call table failed in turn,
// under wine: the same sweep as on POSIX (tests/run/posix/), on the same host
// layouts, judged by the same judge (support/fault_sweep).
//
// Windows has no fork: each run is a program of its own (run_with_fault,
// linked with the system's code), started once for every call and error,
// so that every run begins as a run of kelvrn.exe begins and ends as it
// ends: the exit status is the process's, and what a run leaves open (a
// handle whose close was refused) goes with the process, as it goes with a
// real run. The four layouts are swept side by side, one thread each (the
// time of a run under wine is mostly the start of its process; each program
// inherits only its own three standard handles), and the sweep runs with no
// other test beside it (RUN_SERIAL, tests/CMakeLists.txt): wine now and then
// fails to start a process while many are started, and the other tests
// would meet that too.
//
// The errors are one code for each kind that the table of Windows error
// codes gives (platform/windows/file_errors.h), and the codes that the
// layer itself takes for more than a refusal (a missing entry, a directory
// that takes no new entry, a file held open by another program).
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/text_conversion.h"
#include "support/fault_sweep.h"
#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn {
namespace {

using testing::ProgramRun;
using testing::SweepHost;
using testing::SweepLayout;

struct SweepError {
  DWORD code;
  const char* name;
};
constexpr SweepError kErrors[] = {
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},            // file not found; a missing entry
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},            // path not found
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},              // access; no new entry here
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},      // permission denied; held open
    {ERROR_CANNOT_MAKE, "ERROR_CANNOT_MAKE"},                  // too many files
    {ERROR_BAD_NETPATH, "ERROR_BAD_NETPATH"},                  // device unavailable
    {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},                      // device I/O error
    {ERROR_DISK_FULL, "ERROR_DISK_FULL"},                      // disk full
    {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},                // bad file name
    {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},      // out of memory
    {ERROR_TOO_MANY_OPEN_FILES, "ERROR_TOO_MANY_OPEN_FILES"},  // any other refusal
};

// A run of the program on the host with call `call` failed with `error`
// (-1: none); with `log`, the names of its calls go there.
ProgramRun RunWithFault(const SweepHost& host, long call, DWORD error,
                        const std::string& log = "") {
  testing::ProgramOptions options;
  options.environment = {"GTPATH=" + host.home()};
  std::string line =
      "\"" KELVRN_RUN_WITH_FAULT "\" " + std::to_string(call) + " " + std::to_string(error);
  if (!log.empty()) line += " \"" + log + "\"";
  return testing::RunCommandLine(line, options, KELVRN_RUN_WITH_FAULT);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The problems that a layout's sweep found, each naming the call and the
// error (none when every ending was right): every call of a run failed once
// with each error.
std::vector<std::string> SweepOf(SweepLayout layout) {
  std::vector<std::string> problems;
  try {
    const SweepHost host(layout);
    const std::string old_hand_off = host.HandOff();
    const testing::TempDir scratch;
    const std::string log = scratch.File("calls");
    const ProgramRun clean = RunWithFault(host, -1, 0, log);
    const std::vector<std::string> calls = Lines(testing::ReadBytes(log));
    const testing::EndingJudge judge(clean, old_hand_off, host.HandOff());
    if (!judge.CleanRunProblem().empty()) return {judge.CleanRunProblem()};
    if (calls.size() <= 10) return {"a clean run of " + std::to_string(calls.size()) + " calls"};
    for (std::size_t call = 0; call < calls.size(); ++call) {
      for (const SweepError& error : kErrors) {
        host.Restore();
        const ProgramRun run = RunWithFault(host, static_cast<long>(call), error.code);
        const testing::SweepFault fault{
            false, "kelvrn: standard output: " + platform::SystemMessage(error.code) + "\n"};
        const std::string problem = judge.Judge(fault, run, host.HandOff(), host.Leftovers());
        if (problem.empty()) continue;
        problems.push_back("call " + std::to_string(call) + " (" + calls[call] + ") failed with " +
                           error.name + ": " + problem);
      }
    }
  } catch (const std::exception& failure) {
    problems.push_back(failure.what());
  }
  return problems;
}

// The layouts are swept side by side, one thread each: every run is a
// process of its own, and starting processes is most of the time a run
// takes under wine. (The threads only collect; the test's checks are made
// here, after them.)
TEST(WindowsFaultSweep, EveryCallOfAWholeRunFailedOnceWithEachError) {
  constexpr std::size_t kLayouts = std::size(testing::kSweepLayouts);
  std::vector<std::string> problems[kLayouts];
  std::vector<std::thread> sweeps;
  for (std::size_t i = 0; i < kLayouts; ++i) {
    sweeps.emplace_back([&problems, i] { problems[i] = SweepOf(testing::kSweepLayouts[i]); });
  }
  for (std::thread& sweep : sweeps) sweep.join();
  for (std::size_t i = 0; i < kLayouts; ++i) {
    SCOPED_TRACE(testing::SweepLayoutName(testing::kSweepLayouts[i]));
    // The first few of a layout tell enough.
    for (std::size_t p = 0; p < problems[i].size() && p < 20; ++p) ADD_FAILURE() << problems[i][p];
    EXPECT_EQ(problems[i].size(), 0u);
  }
}

}  // namespace
}  // namespace kelvrn
