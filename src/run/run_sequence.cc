#include "run/run_sequence.h"

#include <cstdio>
#include <exception>
#include <new>

#include "failure/failure.h"
#include "handoff/hand_off_file.h"
#include "host/caller_file.h"
#include "host/configuration_file.h"
#include "host/user_control_file.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "run/failure_report.h"
#include "run/run_state.h"
#include "run/screen_texts.h"
#include "services/printed_output.h"
#include "services/text_files.h"

namespace kelvrn {
namespace {

// Steps 2 to 13: banner, home path, caller, settings, LAN path, record
// number and the read of the previous caller. Returns false when there is no
// home path (the failure screen for code 1 is then due).
bool RunFirstPart(RunState& state, const Text& command_line_text, const char* const* environment) {
  PrintLine(kBannerTop);
  PrintLine(kBannerMiddle);
  PrintLine(kBannerBottom);

  state.data_path = ResolveHomePath(command_line_text, environment);
  if (TextLength(state.data_path) == 0) {
    state.step_code = kNoHomePath;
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

// Steps 14 to 18, from the resume point on: the previous caller, the output
// line, and the new hand-off file.
void RunSecondPart(RunState& state) {
  PrintText(kPreviousCallerLabel);
  PrintLine(state.previous_caller);
  PrintLine(Text());
  PrintLine(JoinText(JoinText(kOutputLabel, state.home_path), kHandOffFileName));
  PrintLine(Text());
  WriteHandOff(state);
}

// Runs one part of the sequence with the failure report as the handler of
// its failures (memory running out is the out-of-memory failure). True when
// the run is to go on at the previous-caller line.
//
// After the resume the step code still says 6 until the hand-off file is
// opened for writing. A failure in the lines printed meanwhile (a home path
// too long for the output line) would resume there for ever; with
// may_resume false it shows the general failure screen instead.
template <typename Part>
bool UnderFailureReport(RunState& state, bool may_resume, Part part) {
  try {
    try {
      return part();
    } catch (const std::bad_alloc&) {
      throw Failure(FailureKind::kOutOfMemory);
    }
  } catch (const Failure&) {
    CancelRouting();
    if (!may_resume && state.step_code == kOpeningHandOffForReading) {
      state.step_code = kNoOpenUnderWay;
    }
    return ReportFailure(state) == ReportOutcome::kResume;
  }
}

// A failure while the failure report is itself in progress: a short message
// on the standard error, and the prompt when a person is at the terminal.
void ReportUncaughtFailure(const char* failure) {
  CancelRouting();
  EndConsole();
  std::fprintf(stderr, "kelvrn: %s while reporting a failure\n", failure);
  std::fflush(stderr);
  platform::WaitForKeyIfInteractive("Hit any key to return to system");
}

}  // namespace

Text ResolveHomePath(const Text& command_line_text, const char* const* environment) {
  if (TextLength(command_line_text) > 0) return command_line_text;
  return platform::EnvironmentValue(environment, kHomePathVariable);
}

int RunSequence(int argc, const char* const* argv, const char* const* environment) {
  platform::BeginSignalGuard();
  RunState state;
  StartConsole();
  MapDrives(environment);
  const Text command_line_text = platform::CommandLineText(argc, argv);

  // Step 1 installs the failure report: from here on every failure ends the
  // part under way and comes to ReportFailure, which either resumes at the
  // previous-caller line (step code 6) or ends the run with its screen. A
  // failure raised by the report itself is not caught again.
  try {
    bool no_home_path = false;
    const bool go_on = UnderFailureReport(state, true, [&] {
      no_home_path = !RunFirstPart(state, command_line_text, environment);
      return !no_home_path;
    });
    if (no_home_path) {
      ReportFailure(state);  // entered directly with step code 1: no failure under way
    } else if (go_on) {
      UnderFailureReport(state, false, [&] {
        RunSecondPart(state);
        return false;
      });
    }
  } catch (const Failure& failure) {
    ReportUncaughtFailure(failure.what());
  } catch (const std::exception& failure) {
    ReportUncaughtFailure(failure.what());
  }

  // Step 19: every open file closed, pending output written, nothing more
  // printed, exit status 0.
  CloseAllFiles();
  EndConsole();
  platform::EndSignalGuard();
  return 0;
}

}  // namespace kelvrn
