#include "run/failure_report.h"

#include "run/screen_texts.h"
#include "services/printed_output.h"
#include "services/text_values.h"

namespace kelvrn {

ReportOutcome ReportFailure(RunState& state) {
  if (state.step_code == StepCode::kOpeningHandOffForReading) {
    state.previous_caller = kNobody;
    return ReportOutcome::kResume;
  }

  SetTextColour(27, 0);  // blinking light cyan on black
  ClearScreen();
  SoundBell();
  PrintLine(kFailureHeading);
  PrintLine(Text());
  SetTextColour(7);  // light grey, the background stays black
  // The file whose open failed, shown in upper case after its directory.
  const Text* directory = nullptr;
  const char* shown_name = nullptr;
  switch (state.step_code) {
    case StepCode::kNoHomePath:
      PrintLine(kNoHomePathLine1);
      PrintLine(kNoHomePathLine2);
      break;
    case StepCode::kOpeningCallerFile:
      directory = &state.data_path;
      shown_name = kCallerFileShown;
      break;
    case StepCode::kOpeningConfiguration:
      directory = &state.data_path;
      shown_name = kConfigurationShown;
      break;
    case StepCode::kOpeningUserControlFile:
      directory = &state.data_path;
      shown_name = kUserControlFileShown;
      break;
    case StepCode::kOpeningHandOffForWriting:
      directory = &state.home_path;
      shown_name = kHandOffFileShown;
      break;
    default:  // no open under way: no line names a file
      break;
  }
  if (directory != nullptr) PrintLine(JoinText(JoinText(kErrorOpening, *directory), shown_name));
  PrintLine(kFailureClosing);
  return ReportOutcome::kEndRun;
}

}  // namespace kelvrn
