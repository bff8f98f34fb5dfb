#include "run/failure_report.h"

#include "run/screen_texts.h"
#include "services/printed_output.h"
#include "services/text_values.h"

namespace kelvrn {

ReportOutcome ReportFailure(RunState& state) {
  if (state.step_code == kOpeningHandOffForReading) {
    state.previous_caller = kNobody;
    return ReportOutcome::kResume;
  }

  SetTextColour(27, 0);  // blinking light cyan on black
  ClearScreen();
  SoundBell();
  PrintLine(kFailureHeading);
  PrintLine(Text());
  SetTextColour(7);  // light grey, the background stays black
  switch (state.step_code) {
    case kNoHomePath:
      PrintLine(kNoHomePathLine1);
      PrintLine(kNoHomePathLine2);
      break;
    case kOpeningCallerFile:
      PrintLine(JoinText(JoinText(kErrorOpening, state.data_path), kCallerFileShown));
      break;
    case kOpeningConfiguration:
      PrintLine(JoinText(JoinText(kErrorOpening, state.data_path), kConfigurationShown));
      break;
    case kOpeningUserControlFile:
      PrintLine(JoinText(JoinText(kErrorOpening, state.data_path), kUserControlFileShown));
      break;
    case kOpeningHandOffForWriting:
      PrintLine(JoinText(JoinText(kErrorOpening, state.home_path), kHandOffFileShown));
      break;
    default:
      break;
  }
  PrintLine(kFailureClosing);
  return ReportOutcome::kEndRun;
}

}  // namespace kelvrn
