// The screens a run shows, byte for byte as they reach redirected standard
// output, and the example host directory they are shown for.
#ifndef KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_
#define KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_

#include <string>

namespace kelvrn::testing {

// The three banner lines, each with its line end.
extern const std::string kBanner;

// A report line: the 34-byte label, then the value; a value that does not
// fit in the 46 columns left on the 80-column line starts a line of its own.
std::string ReportLine(const std::string& label, const std::string& value);

// The eleven lines of a full run.
std::string FullReport(const std::string& home, const std::string& caller,
                       const std::string& lan_path, const std::string& record_number,
                       const std::string& previous_caller);

// The bell and the failure screen around the lines for its code.
std::string FailureScreenBytes(const std::string& lines);

// Copies the example host directory into dir: MARY JONES online, record 12
// of 13 in the user control file, settings WF 1, DU 0, HF 25, OF -2, FG 7,
// no LAN path, and the hand-off file of a run for ANNA BERG.
void CopyExample(const std::string& dir);

// The hand-off file of a run for MARY JONES on the example, with `data_path`
// as its third line.
std::string ExampleHandOff(const std::string& data_path);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_
