// Whole runs as rows of a table: a host layout, how the built program is
// started on it, and the bytes it must show and leave. Each test file of
// whole runs holds such a table and runs every row with ExpectWholeRun.
//
// In a row's arguments, environment, working directory and shown home path
// these stand for the paths of the row's host directory:
//   {root}  the scratch directory that holds it
//   {home}  the home path's directory ({root} itself, or the layout's
//           home_directory below it)
//   {lan}   the LAN directory, with slashes (HostDirectory::LanPath)
//   {ROOT}, {HOME}, {LAN}  the same with a to z in upper case, as the
//           program makes its command line
#ifndef KELVRN_TESTS_SUPPORT_WHOLE_RUNS_H_
#define KELVRN_TESTS_SUPPORT_WHOLE_RUNS_H_

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn::testing {

// What a row's expectations are given: the home path as the report shows
// it (the row's shown_home), the LAN directory as {lan} spells it, and the
// hand-off file as it was before the run (ObservedFile).
struct Shown {
  std::string home;
  std::string lan;
  std::string hand_off_before;
};

// A row's expected bytes, given what it shows.
using Expected = std::function<std::string(const Shown&)>;

struct WholeRunCase {
  // The row's part of the test's name: letters and digits only.
  const char* name = "";
  HostLayout host{};
  std::vector<std::string> arguments = {"{home}"};
  std::vector<std::string> environment{};  // the whole environment
  std::string working_directory{};         // "": the test's own
  std::string shown_home = "{HOME}";
  // The whole of standard output.
  Expected screen{};
  // The hand-off file afterwards, as ObservedFile gives it.
  Expected hand_off{};
  // The entries the run adds to the home directory; every other entry of
  // the scratch, home and LAN directories must be as it was.
  std::vector<std::string> made{};
  // Acts on the host right before the run, and checks more right after it.
  std::function<void(const HostDirectory&)> before_run{};
  std::function<void(const HostDirectory&)> after_run{};
  // Runs the program: RunProgram when empty.
  std::function<ProgramRun(const ProgramOptions&)> run{};
};

// GoogleTest names a row by its name.
void PrintTo(const WholeRunCase& row, std::ostream* out);
std::string RowName(const ::testing::TestParamInfo<WholeRunCase>& info);

// The placeholders of a row's texts replaced with the host's paths.
std::string ExpandPaths(const std::string& text, const HostDirectory& host);

// A file as a row expects it: its bytes, "(none)", or "(a directory)".
std::string ObservedFile(const std::string& path);

// Makes the row's host, runs the program as the row says, and checks the
// exit status (0, no signal, nothing on standard error), the screen, the
// hand-off file and the entries of the host's directories.
void ExpectWholeRun(const WholeRunCase& row);

// Expectations that many rows share.
// The hand-off file as it was before the run.
std::string KeptHandOff(const Shown& shown);
// The hand-off file of a run for MARY JONES on the example in the home.
std::string ExampleHandOffInTheHome(const Shown& shown);
// The example's whole report.
std::string ExampleFullReport(const Shown& shown);
// The example's report up to and including `last`, then the failure screen
// with `code_lines`.
std::string ExampleThenFailure(const Shown& shown, ReportPart last, const std::string& code_lines);
// The example's report up to the home path, then the failure screen of
// code 2: the caller file could not be opened.
std::string ExampleFailsOpeningTheCallerFile(const Shown& shown);
// The example's report up to the caller, then the failure screen of code 3:
// the configuration file could not be opened.
std::string ExampleFailsOpeningTheConfigurationFile(const Shown& shown);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_WHOLE_RUNS_H_
