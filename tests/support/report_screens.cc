#include "support/report_screens.h"

#include "support/test_support.h"

namespace kelvrn::testing {

const std::string kBanner =
    "\xD6" + std::string(60, '\xC4') + "\xB7\r\n" +
    "\xBA KELVARN? v4.0A - by Orval Quintersmith - Tarnwick Dale BBS \xBA\r\n" + "\xD3" +
    std::string(60, '\xC4') + "\xBD\r\n";

std::string ReportLine(const std::string& label, const std::string& value) {
  const bool fits = value.size() <= 80 - label.size();
  return label + (fits ? "" : "\r\n") + value + "\r\n";
}

Report ExampleReport(const std::string& home, const std::string& previous_caller) {
  return Report{home, "MARY JONES", "", " 11 ", previous_caller};
}

std::string ReportThrough(const Report& report, ReportPart last) {
  const std::string lines[] = {
      kBanner,
      ReportLine(screen::kHomePathLabel, report.home),
      ReportLine(screen::kCallerLabel, report.caller),
      ReportLine(screen::kLanPathLabel, report.lan_path),
      // The integer is printed as a text of its own: it never starts a line.
      std::string(screen::kRecordNumberLabel) + report.record_number + "\r\n",
      ReportLine(screen::kPreviousCallerLabel, report.previous_caller),
      "\r\n",
      // One text joined from the label and the file name: never broken.
      std::string(screen::kOutputLabel) + report.home + "\\kelvrn.dat\r\n",
      "\r\n",
  };
  std::string bytes;
  for (int part = 0; part <= static_cast<int>(last); ++part) bytes += lines[part];
  return bytes;
}

std::string FullReport(const std::string& home, const std::string& caller,
                       const std::string& lan_path, const std::string& record_number,
                       const std::string& previous_caller) {
  return ReportThrough(Report{home, caller, lan_path, record_number, previous_caller},
                       ReportPart::kLastBlankLine);
}

std::string FailureScreenBytes(const std::string& lines) {
  return "\a" + std::string(screen::kFailureHeading) + "\r\n\r\n" + lines +
         screen::kFailureClosing + "\r\n";
}

std::string ErrorOpening(const std::string& path, const std::string& file) {
  return screen::kErrorOpening + path + file + "\r\n";
}

std::string NoHomePathLines() {
  return std::string(screen::kNoHomePath) + "\r\n" + screen::kNotSetAnywhere + "\r\n";
}

std::optional<FailureScreen> FindFailureScreen(const std::string& output) {
  const std::string heading = "\a" + std::string(screen::kFailureHeading) + "\r\n\r\n";
  const std::string closing = std::string(screen::kFailureClosing) + "\r\n";
  const std::size_t at = output.find(heading);
  if (at == std::string::npos) return std::nullopt;
  const std::string rest = output.substr(at + heading.size());
  if (rest.size() < closing.size() ||
      rest.compare(rest.size() - closing.size(), closing.size(), closing) != 0) {
    return std::nullopt;
  }
  FailureScreen found{output.substr(0, at), rest.substr(0, rest.size() - closing.size())};
  if (!found.code_line.empty() && !StartsWith(found.code_line, screen::kErrorOpening)) {
    return std::nullopt;
  }
  return found;
}

std::string ExampleHandOff(const std::string& data_path) {
  return "MARY JONES\r\n 12 \r\n" + data_path + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n";
}

}  // namespace kelvrn::testing
