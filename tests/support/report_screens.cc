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

std::string FullReport(const std::string& home, const std::string& caller,
                       const std::string& lan_path, const std::string& record_number,
                       const std::string& previous_caller) {
  return kBanner + ReportLine(" The GTPATH is ................ : ", home) +
         ReportLine(" The Caller online is ......... : ", caller) +
         ReportLine(" The LANPATH is ............... : ", lan_path) +
         " The Caller's RECORD NUMBER is  :" + record_number + "\r\n" +
         ReportLine(" The Previous caller online was : ", previous_caller) + "\r\n" +
         " Output is to ................. : " + home + "\\kelvrn.dat\r\n" + "\r\n";
}

std::string FailureScreenBytes(const std::string& lines) {
  return "\a*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***\r\n\r\n" + lines +
         "   Please refer to the documentation for help!\r\n";
}

void CopyExample(const std::string& dir) {
  for (const char* name : {"gtuser.bbs", "gt.cnf", "_user.ctl", "kelvrn.dat"}) {
    WriteBytes(dir + "/" + name, ReadBytes(SourcePath(std::string("examples/") + name)));
  }
}

std::string ExampleHandOff(const std::string& data_path) {
  return "MARY JONES\r\n 12 \r\n" + data_path + "\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n";
}

}  // namespace kelvrn::testing
