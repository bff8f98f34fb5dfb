#include "support/fault_sweep.h"

#include <filesystem>
#include <utility>

namespace kelvrn::testing {
namespace {

constexpr char kOldHandOff[] = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";

const std::string kPreviousCallerLabel = screen::kPreviousCallerLabel;

// `output` with "Mr. Nobody..." as the previous caller.
std::string WithNobody(std::string output) {
  const std::size_t label = output.find(kPreviousCallerLabel);
  if (label == std::string::npos) return output;
  const std::size_t at = label + kPreviousCallerLabel.size();
  output.replace(at, output.find("\r\n", at) - at, screen::kNobody);
  return output;
}

// A text for a message: the bytes as they are, in quotes.
std::string Shown(const std::string& bytes) { return "\"" + bytes + "\""; }

}  // namespace

const char* SweepLayoutName(SweepLayout layout) {
  switch (layout) {
    case SweepLayout::kExactNames:
      return "exact names";
    case SweepLayout::kOtherCase:
      return "names in another case";
    case SweepLayout::kLanPathWithoutUserFile:
      return "a LAN path without a user control file";
    case SweepLayout::kNoHandOffFile:
      return "no hand-off file";
  }
  return "";
}

namespace {

HostLayout LayoutOf(SweepLayout layout) {
  const bool lan = layout == SweepLayout::kLanPathWithoutUserFile;
  return {
      .home_directory = "home",
      .caller_file = "1 ANNA SMITH A B C D 1 2 E\r\n",
      .configuration = Lines({"WF 1", "FG -2"}) + (lan ? "LR {lan}\r\n" : ""),
      .user_control_file = lan ? HostFile(kNoFile) : UserRecords({"SOMEONE", "ANNA SMITH"}),
      .hand_off_file =
          layout == SweepLayout::kNoHandOffFile ? HostFile(kNoFile) : HostFile(kOldHandOff),
      .lan_directory = lan ? "lan" : "",
      .upper_case = layout == SweepLayout::kOtherCase ? kAllHostFiles : std::vector<std::string>{}};
}

}  // namespace

SweepHost::SweepHost(SweepLayout layout) : layout_(layout), directory_(LayoutOf(layout)) {
  for (const std::string& name : DirectoryEntries(home())) own_.insert(JoinPath(home(), name));
  // The files a run may make: the hand-off file, and a missing user control
  // file, made empty.
  own_.insert(HandOffPath());
  if (!directory_.lan().empty()) own_.insert(LanUserControlFile());
}

std::string SweepHost::LanUserControlFile() const {
  return JoinPath(directory_.lan(), kUserControlFileName);
}

std::string SweepHost::HandOff() const {
  return Exists(HandOffPath()) ? ReadBytes(HandOffPath()) : "(none)";
}

void SweepHost::Restore() const {
  for (const std::string& path : Leftovers()) std::filesystem::remove(FileSystemPath(path));
  if (layout_ == SweepLayout::kNoHandOffFile) {
    std::filesystem::remove(FileSystemPath(HandOffPath()));
  } else {
    WriteBytes(HandOffPath(), kOldHandOff);
  }
  if (!directory_.lan().empty()) std::filesystem::remove(FileSystemPath(LanUserControlFile()));
}

std::vector<std::string> SweepHost::Leftovers() const {
  std::vector<std::string> left;
  for (const std::string* dir : {&directory_.home(), &directory_.lan()}) {
    if (dir->empty()) continue;
    for (const std::string& name : DirectoryEntries(*dir)) {
      const std::string path = JoinPath(*dir, name);
      if (!own_.contains(path)) left.push_back(path);
    }
  }
  return left;
}

EndingJudge::EndingJudge(const ProgramRun& clean, std::string old_hand_off,
                         std::string new_hand_off)
    : clean_(clean),
      nobody_(WithNobody(clean.output)),
      old_hand_off_(std::move(old_hand_off)),
      new_hand_off_(std::move(new_hand_off)) {}

std::string EndingJudge::CleanRunProblem() const {
  if (clean_.exit_status != 0)
    return "the clean run ended with " + std::to_string(clean_.exit_status);
  if (FindFailureScreen(clean_.output)) return "the clean run shows a failure screen";
  if (clean_.output.find(kPreviousCallerLabel) == std::string::npos) {
    return "the clean run shows no previous caller: " + Shown(clean_.output);
  }
  if (new_hand_off_ == old_hand_off_) return "the clean run left the old hand-off file";
  return "";
}

std::string EndingJudge::Judge(const SweepFault& fault, const ProgramRun& run,
                               const std::string& hand_off,
                               const std::vector<std::string>& leftovers) const {
  if (run.end_signal != 0) return "ended by signal " + std::to_string(run.end_signal);
  if (run.exit_status != 0) return "exit status " + std::to_string(run.exit_status);
  if (!leftovers.empty()) return "left over: " + leftovers.front();
  const std::string& clean = clean_.output;
  const auto new_hand_off = [&](const char* ending) {
    return hand_off == new_hand_off_
               ? std::string()
               : std::string(ending) + ", but the hand-off file is " + Shown(hand_off);
  };
  if (fault.retried) {
    // Made again: as if nothing had happened.
    if (run.output != clean) return "a retried call changed the output: " + Shown(run.output);
    if (!run.errors.empty()) return "a retried call wrote " + Shown(run.errors);
    return new_hand_off("a retried call");
  }
  if (run.errors == fault.refused_output_line) {
    // Standard output refused the report; the run itself went on.
    if (!StartsWith(clean, run.output) && !StartsWith(nobody_, run.output)) {
      return "standard output refused, after more than the report: " + Shown(run.output);
    }
    return new_hand_off("standard output refused");
  }
  if (!run.errors.empty()) return "standard error: " + Shown(run.errors);
  if (run.output == clean || run.output == nobody_) return new_hand_off("the whole report");
  // The lines printed so far, then the failure screen; the hand-off file as
  // it was.
  const std::optional<FailureScreen> screen = FindFailureScreen(run.output);
  if (!screen) return "neither the report nor a failure screen: " + Shown(run.output);
  if (!StartsWith(clean, screen->printed_before) && !StartsWith(nobody_, screen->printed_before)) {
    return "a failure screen after lines the run does not print: " + Shown(screen->printed_before);
  }
  if (!screen->code_line.empty()) {
    const std::optional<std::string> before = PrintedBeforeTheOpen(screen->code_line, clean);
    if (!before) return "a code line that names no file of the run: " + Shown(screen->code_line);
    if (screen->printed_before != *before) {
      return "the screen " + Shown(screen->code_line) + " after " + Shown(screen->printed_before) +
             ", not after the lines before that open";
    }
  }
  if (hand_off != old_hand_off_) {
    return "a failure screen, but the hand-off file is " + Shown(hand_off);
  }
  return "";
}

std::optional<std::string> PrintedBeforeTheOpen(const std::string& code_line,
                                                const std::string& clean_output) {
  // Found by the labels, since a long home path wraps its lines.
  const std::pair<const char*, const char*> files[] = {
      {"\\GTUSER.BBS\r\n", "\r\n The Caller online is "},
      {"\\GT.CNF\r\n", "\r\n The LANPATH is "},
      {"\\_USER.CTL\r\n", "\r\n The Caller's RECORD NUMBER is "},
      {"\\KELVRN.DAT\r\n", nullptr}};
  for (const auto& [name, next_label] : files) {
    const std::string ending = name;
    if (code_line.size() <= ending.size() ||
        code_line.compare(code_line.size() - ending.size(), ending.size(), ending) != 0) {
      continue;
    }
    if (next_label == nullptr) return clean_output;
    const std::size_t at = clean_output.find(next_label);
    if (at == std::string::npos) return std::nullopt;
    return clean_output.substr(0, at + 2);
  }
  return std::nullopt;
}

}  // namespace kelvrn::testing
