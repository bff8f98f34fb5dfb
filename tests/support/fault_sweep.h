// The whole-run fault sweep, the part that is the same on every system: the
// host layouts it runs on, and the judge of how a run with one call failed
// ended. Each system's sweep fails every call of a whole run once with each
// of its errors, through its own system-call table (tests/run/posix/ in
// forked copies of the test program, tests/run/windows/ in a program of its
// own started once per call and error), and hands every ending to the
// judge here.
#ifndef KELVRN_TESTS_SUPPORT_FAULT_SWEEP_H_
#define KELVRN_TESTS_SUPPORT_FAULT_SWEEP_H_

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn::testing {

enum class SweepLayout { kExactNames, kOtherCase, kLanPathWithoutUserFile, kNoHandOffFile };
inline constexpr SweepLayout kSweepLayouts[] = {SweepLayout::kExactNames, SweepLayout::kOtherCase,
                                                SweepLayout::kLanPathWithoutUserFile,
                                                SweepLayout::kNoHandOffFile};

// "exact names", "names in another case", ...
const char* SweepLayoutName(SweepLayout layout);

// A host directory of one layout (HostDirectory): ANNA SMITH online,
// record 2 of the user control file; the names spelled in lower case, or in
// upper case, or a LAN path whose directory has no user control file (the
// run makes it empty), or no hand-off file yet.
class SweepHost {
 public:
  explicit SweepHost(SweepLayout layout);
  SweepHost(const SweepHost&) = delete;
  SweepHost& operator=(const SweepHost&) = delete;

  SweepLayout layout() const { return layout_; }
  const std::string& home() const { return directory_.home(); }
  std::string HandOffPath() const { return directory_.File(kHandOffFileName); }

  // The hand-off file's bytes, or "(none)".
  std::string HandOff() const;

  // Puts the host back as it was before a run: what a run left beside its
  // files goes, the hand-off file is the old one again (or none), and the
  // user control file that a run made in the LAN path goes.
  void Restore() const;

  // The entries of the home path and the LAN path that neither the host
  // had nor a run makes (the hand-off file, a missing user control file):
  // what a run left over.
  std::vector<std::string> Leftovers() const;

 private:
  // The path of the user control file that a run makes in the LAN path.
  std::string LanUserControlFile() const;

  SweepLayout layout_;
  HostDirectory directory_;
  std::set<std::string> own_;  // the paths of the host's files and of those a run makes
};

// How a system's error fails a call, for the judge.
struct SweepFault {
  // The call is made again after it (EINTR): the run must be as if nothing
  // had happened.
  bool retried = false;
  // The line that a run writes on standard error when standard output
  // refuses its bytes with this error ("kelvrn: standard output: " and the
  // system's words for it).
  std::string refused_output_line;
};

// The endings that a run with one call failed may have, from the clean run
// of the same host: the whole report (with "Mr. Nobody..." as the previous
// caller when the hand-off file could not be opened for reading) and the
// new hand-off file; or, when standard output itself refused a write, the
// lines it took and the line that says so on standard error, and the new
// hand-off file; or the lines printed so far followed by the failure
// screen, and the old hand-off file. A failure screen that names a file
// comes at the moment that file is opened: after the lines that come
// before its open. Every run ends with exit status 0 and leaves nothing
// over.
class EndingJudge {
 public:
  // `clean`: a run of the host without a fault; the hand-off file before it
  // and after it.
  EndingJudge(const ProgramRun& clean, std::string old_hand_off, std::string new_hand_off);

  // What is wrong with the clean run itself ("" when nothing): it must end
  // with status 0, without a failure screen, with a new hand-off file.
  std::string CleanRunProblem() const;

  // What is wrong with the ending of `run` ("" when nothing): its exit,
  // what it printed, the hand-off file it left, what it left over.
  std::string Judge(const SweepFault& fault, const ProgramRun& run, const std::string& hand_off,
                    const std::vector<std::string>& leftovers) const;

 private:
  ProgramRun clean_;
  std::string nobody_;  // the clean run's output with "Mr. Nobody..." as the previous caller
  std::string old_hand_off_;
  std::string new_hand_off_;
};

// What a clean run prints before the open of the file that a failure
// screen's code line names: everything before the report line that the
// file's reading leads to, or the whole report for the hand-off file, which
// is opened for writing after it. Nothing for a code line that names no
// such file.
std::optional<std::string> PrintedBeforeTheOpen(const std::string& code_line,
                                                const std::string& clean_output);

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_FAULT_SWEEP_H_
