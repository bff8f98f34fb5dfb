// The screens a run shows, byte for byte as they reach redirected standard
// output: the report's lines and labels, the failure screen and the reading
// of one at the end of an output, and the hand-off file of a run on the
// example host. The one spelling of these texts in the tests.
#ifndef KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_
#define KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_

#include <optional>
#include <string>

namespace kelvrn::testing {

// The texts of the screens, exact, in code page 437.
namespace screen {

// The labels of the report's lines: 34 bytes, the record number's 33 (the
// integer after it starts with its sign's place).
inline constexpr char kHomePathLabel[] = " The GTPATH is ................ : ";
inline constexpr char kCallerLabel[] = " The Caller online is ......... : ";
inline constexpr char kLanPathLabel[] = " The LANPATH is ............... : ";
inline constexpr char kRecordNumberLabel[] = " The Caller's RECORD NUMBER is  :";
inline constexpr char kPreviousCallerLabel[] = " The Previous caller online was : ";
inline constexpr char kOutputLabel[] = " Output is to ................. : ";

// The previous caller when the hand-off file cannot be read.
inline constexpr char kNobody[] = "Mr. Nobody...";

// The failure screen: the heading, the lines for its code, the closing line.
inline constexpr char kFailureHeading[] = "*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***";
inline constexpr char kNoHomePath[] = "   The GTPATH could NOT be found!";
inline constexpr char kNotSetAnywhere[] =
    "   It is not SET in the Environment and it wasn't specified on the command line.";
inline constexpr char kErrorOpening[] = "   Error opening ";
inline constexpr char kFailureClosing[] = "   Please refer to the documentation for help!";

// The host's files as the failure screen names them, after the path.
inline constexpr char kCallerFile[] = "\\GTUSER.BBS";
inline constexpr char kConfigurationFile[] = "\\GT.CNF";
inline constexpr char kUserControlFile[] = "\\_USER.CTL";
inline constexpr char kHandOffFile[] = "\\KELVRN.DAT";

}  // namespace screen

// The three banner lines, each with its line end.
extern const std::string kBanner;

// A report line: the label, then the value; a value that does not fit in
// the columns left on the 80-column line starts a line of its own.
std::string ReportLine(const std::string& label, const std::string& value);

// The values of a report's lines.
struct Report {
  std::string home;
  std::string caller;
  std::string lan_path;
  std::string record_number;  // as printed: " 11 "
  std::string previous_caller;
};

// The example host's report on `home`: MARY JONES, no LAN path, record
// number 11, and `previous_caller`.
Report ExampleReport(const std::string& home, const std::string& previous_caller = "ANNA BERG");

// The lines of a report in the order the run prints them.
enum class ReportPart {
  kBannerLines,
  kHomePath,
  kCaller,
  kLanPath,
  kRecordNumber,
  kPreviousCaller,
  kBlankLine,
  kOutput,
  kLastBlankLine,
};

// The report's lines from the banner up to and including `last`.
std::string ReportThrough(const Report& report, ReportPart last);

// The eleven lines of a full run.
std::string FullReport(const std::string& home, const std::string& caller,
                       const std::string& lan_path, const std::string& record_number,
                       const std::string& previous_caller);

// The bell and the failure screen around the lines for its code.
std::string FailureScreenBytes(const std::string& lines);

// The line for codes 2 to 5: "   Error opening ", the path, the file as the
// screen names it (screen::kCallerFile ...), the line end.
std::string ErrorOpening(const std::string& path, const std::string& file);

// The two lines for code 1, each with its line end.
std::string NoHomePathLines();

// A redirected output that ends with the failure screen, in its parts: the
// lines printed before it, and its code line ("" when it names no file,
// else ErrorOpening's line).
struct FailureScreen {
  std::string printed_before;
  std::string code_line;
};

// The failure screen that ends `output` (the bell, the heading, the blank
// line, the code line if any, the closing line), or nothing when the output
// does not end with a whole one.
std::optional<FailureScreen> FindFailureScreen(const std::string& output);

// The hand-off file of a run for MARY JONES on the example, with
// `data_path` as its third line.
std::string ExampleHandOff(const std::string& data_path);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_REPORT_SCREENS_H_
