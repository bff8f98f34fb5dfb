#include "run/run_sequence.h"

#include <exception>
#include <new>
#include <string_view>

#include "failure/failure.h"
#include "handoff/hand_off_file.h"
#include "host/caller_file.h"
#include "host/configuration_file.h"
#include "host/user_control_file.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "run/failure_report.h"
#include "run/last_resort_line.h"
#include "run/screen_texts.h"
#include "services/printed_output.h"
#include "services/text_files.h"
#include "state/run_state.h"

namespace kelvrn {
namespace {

// The banner, the home path, the caller, the settings, the LAN path, the
// record number, and the read of the previous caller. Returns false when
// there is no home path (the failure screen for code 1 is then due).
bool ShowHostFilesAndReadPreviousCaller(RunState& state, const Text& command_line_text,
                                        const char* const* environment) {
  PrintLine(kBannerTop);
  PrintLine(kBannerMiddle);
  PrintLine(kBannerBottom);

  state.data_path = ResolveHomePath(command_line_text, environment);
  if (TextLength(state.data_path) == 0) {
    state.step_code = StepCode::kNoHomePath;
    return false;
  }
  state.home_path = state.data_path;
  PrintText(kHomePathLabel);
  PrintLine(state.home_path);

  ReadCallerFile(state);
  PrintText(kCallerLabel);
  PrintLine(state.caller_name);

  ReadConfiguration(state);
  PrintText(kLanPathLabel);
  PrintLine(state.lan_path);
  if (TextLength(state.lan_path) > 1) state.data_path = state.lan_path;

  FindUserRecord(state);
  PrintText(kRecordNumberLabel);
  PrintIntegerLine(state.record_index - 1);

  ReadPreviousCaller(state);
  return true;
}

// From the resume point on: the previous caller, the output line, and the
// new hand-off file.
void ShowPreviousCallerAndWriteHandOff(RunState& state) {
  PrintText(kPreviousCallerLabel);
  PrintLine(state.previous_caller);
  PrintLine(Text());
  PrintLine(JoinText(JoinText(kOutputLabel, state.home_path), kHandOffFileName));
  PrintLine(Text());
  WriteHandOff(state);
}

// Whether a failure with step code 6 may still resume the run.
enum class Resume { kAllowed, kNotAgain };

// Runs one part of the sequence with the failure report as the handler of
// its failures (memory running out is the out-of-memory failure). True when
// the run is to go on at the previous-caller line.
//
// After the resume the step code still says 6 until the hand-off file is
// opened for writing. A failure in the lines printed meanwhile (a home path
// too long for the output line) would resume there for ever; with
// Resume::kNotAgain it shows the general failure screen instead.
template <typename Part>
bool UnderFailureReport(RunState& state, Resume resume, Part part) {
  try {
    try {
      return part();
    } catch (const std::bad_alloc&) {
      throw Failure(FailureKind::kOutOfMemory);
    }
  } catch (const Failure&) {
    CancelRouting();
    if (resume == Resume::kNotAgain && state.step_code == StepCode::kOpeningHandOffForReading) {
      state.step_code = StepCode::kNoOpenUnderWay;
    }
    return ReportFailure(state) == ReportOutcome::kResume;
  }
}

constexpr char kPrompt[] = "Hit any key to return to system";

// A failure that the failure report cannot show (one raised while the
// report is itself in progress, or before the console is there): a short
// message on the standard error, and the prompt when a person is at the
// terminal.
void ReportUncaughtFailure(const Failure& failure, std::string_view when) {
  CancelRouting();
  EndConsole();
  WriteLastResortLine(failure, when, platform::WriteStandardError);
  platform::WaitForKeyIfInteractive(kPrompt);
}

// Any other exception of the language's library ends the run the same way,
// in its own words.
void ReportUncaughtException(const char* what) {
  CancelRouting();
  EndConsole();
  platform::WriteStandardError("kelvrn: ");
  platform::WriteStandardError(what);
  platform::WriteStandardError("\n");
  platform::WaitForKeyIfInteractive(kPrompt);
}

// Memory held back from the start of the run, so that the failure report
// can still run when the memory is exhausted: the first allocation that
// finds none left frees it and fails, and the report has it.
constexpr std::size_t kReserveSize = std::size_t{256} * 1024;
void* reserve = nullptr;

// No memory left even for the failure report, or for the failure itself:
// the short message, and the end of the process with status 0.
[[noreturn]] void EndWithoutMemory() {
  WriteLastResortLine(Failure(FailureKind::kOutOfMemory), "", platform::WriteStandardError);
  platform::WaitForKeyIfInteractive(kPrompt);
  platform::EndProcessAtOnce(0);
}

void OnMemoryExhausted() {
  if (reserve == nullptr) EndWithoutMemory();
  ::operator delete(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

// A failure that cannot even be thrown (no memory for the exception) ends
// the run here instead of with an abort.
[[noreturn]] void OnTerminate() { EndWithoutMemory(); }

void HoldMemoryInReserve() {
  std::set_new_handler(OnMemoryExhausted);
  std::set_terminate(OnTerminate);
  if (reserve == nullptr) reserve = ::operator new(kReserveSize, std::nothrow);
}

}  // namespace

Text ResolveHomePath(const Text& command_line_text, const char* const* environment) {
  if (TextLength(command_line_text) > 0) return command_line_text;
  return platform::EnvironmentValue(environment, kHomePathVariable);
}

int RunSequence(std::string_view command_line, const char* const* environment) {
  platform::BeginRunProtection();
  HoldMemoryInReserve();
  RunState state;
  try {
    StartConsole();
    MapDrives(environment);
    const Text command_line_text = platform::CommandLineText(command_line);

    // The failure report is installed first: from here on every failure
    // ends the part under way and comes to ReportFailure, which either
    // resumes at the previous-caller line (step code 6) or ends the run
    // with its screen. A failure raised by the report itself is not caught
    // again.
    try {
      bool no_home_path = false;
      const bool go_on = UnderFailureReport(state, Resume::kAllowed, [&] {
        no_home_path = !ShowHostFilesAndReadPreviousCaller(state, command_line_text, environment);
        return !no_home_path;
      });
      if (no_home_path) {
        ReportFailure(state);  // entered directly with step code 1: no failure under way
      } else if (go_on) {
        UnderFailureReport(state, Resume::kNotAgain, [&] {
          ShowPreviousCallerAndWriteHandOff(state);
          return false;
        });
      }
    } catch (const Failure& failure) {
      ReportUncaughtFailure(failure, " while reporting a failure");
    }
  } catch (const std::bad_alloc&) {
    // Before the console was taken over, or while the report ran.
    ReportUncaughtFailure(Failure(FailureKind::kOutOfMemory), "");
  } catch (const Failure& failure) {
    // Before the failure report was installed.
    ReportUncaughtFailure(failure, "");
  } catch (const std::exception& failure) {
    ReportUncaughtException(failure.what());
  }

  // The end of the run: every open file closed, pending output written,
  // nothing more printed, exit status 0.
  CloseAllFiles();
  EndConsole();
  platform::EndRunProtection();
  return 0;
}

}  // namespace kelvrn
