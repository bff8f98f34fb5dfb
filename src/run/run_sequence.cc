#include "run/run_sequence.h"

#include <cstdio>

#include "handoff/hand_off_file.h"
#include "host/caller_file.h"
#include "host/configuration_file.h"
#include "host/user_control_file.h"
#include "platform/process.h"
#include "run/failure_report.h"
#include "run/run_state.h"
#include "run/screen_texts.h"
#include "services/failure.h"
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
// its failures. True when the run is to go on at the previous-caller line.
template <typename Part>
bool UnderFailureReport(RunState& state, Part part) {
  try {
    return part();
  } catch (const Failure&) {
    CancelRouting();
    return ReportFailure(state) == ReportOutcome::kResume;
  }
}

// A failure while the failure report is itself in progress: a short message
// on the standard error, and the prompt when a person is at the terminal.
void ReportUncaughtFailure(const Failure& failure) {
  CancelRouting();
  EndConsole();
  std::fprintf(stderr, "kelvrn: %s while reporting a failure\n", failure.what());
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
  const Text command_line_text = platform::CommandLineText(argc, argv);

  // Step 1 installs the failure report: from here on every failure ends the
  // part under way and comes to ReportFailure, which either resumes at the
  // previous-caller line (step code 6) or ends the run with its screen. A
  // failure raised by the report itself is not caught again.
  try {
    bool go_on = UnderFailureReport(state, [&] {
      if (RunFirstPart(state, command_line_text, environment)) return true;
      ReportFailure(state);  // no home path: entered directly, with step code 1
      return false;
    });
    while (go_on) {
      go_on = UnderFailureReport(state, [&] {
        RunSecondPart(state);
        return false;
      });
    }
  } catch (const Failure& failure) {
    ReportUncaughtFailure(failure);
  }

  // Step 19: every open file closed, pending output written, nothing more
  // printed, exit status 0.
  CloseAllFiles();
  EndConsole();
  platform::EndSignalGuard();
  return 0;
}

}  // namespace kelvrn
