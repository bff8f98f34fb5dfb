#include "support/whole_runs.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace kelvrn::testing {

namespace {

// The entries of each of the host's directories.
std::map<std::string, std::vector<std::string>> EntriesOf(const HostDirectory& host) {
  std::map<std::string, std::vector<std::string>> entries;
  for (const std::string* dir : {&host.root(), &host.home(), &host.lan()}) {
    if (!dir->empty()) entries[*dir] = DirectoryEntries(*dir);
  }
  return entries;
}

}  // namespace

void PrintTo(const WholeRunCase& row, std::ostream* out) { *out << row.name; }

std::string RowName(const ::testing::TestParamInfo<WholeRunCase>& info) { return info.param.name; }

std::string ExpandPaths(const std::string& text, const HostDirectory& host) {
  const std::pair<const char*, std::string> paths[] = {
      {"{root}", host.root()},        {"{home}", host.home()},
      {"{lan}", host.LanPath()},      {"{ROOT}", Upper(host.root())},
      {"{HOME}", Upper(host.home())}, {"{LAN}", Upper(host.LanPath())},
  };
  std::string expanded = text;
  for (const auto& [name, path] : paths) {
    for (std::size_t at = 0; (at = expanded.find(name, at)) != std::string::npos;) {
      expanded.replace(at, std::string(name).size(), path);
      at += path.size();
    }
  }
  return expanded;
}

std::string ObservedFile(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(FileSystemPath(path), ignored);
  if (!std::filesystem::exists(status)) return "(none)";
  if (std::filesystem::is_directory(status)) return "(a directory)";
  return ReadBytes(path);
}

void ExpectWholeRun(const WholeRunCase& row) {
  const HostDirectory host(row.host);
  ProgramOptions options;
  for (const std::string& argument : row.arguments) {
    options.arguments.push_back(ExpandPaths(argument, host));
  }
  for (const std::string& entry : row.environment) {
    options.environment.push_back(ExpandPaths(entry, host));
  }
  options.working_directory = ExpandPaths(row.working_directory, host);
  const Shown shown{ExpandPaths(row.shown_home, host), host.LanPath(),
                    ObservedFile(host.File(kHandOffFileName))};
  std::map<std::string, std::vector<std::string>> entries = EntriesOf(host);
  for (const std::string& name : row.made) entries[host.home()].push_back(name);
  for (auto& [dir, names] : entries) std::sort(names.begin(), names.end());

  if (row.before_run) row.before_run(host);
  const ProgramRun run = row.run ? row.run(options) : RunProgram(options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end_signal, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, row.screen(shown));
  EXPECT_EQ(ObservedFile(host.File(kHandOffFileName)), row.hand_off(shown));
  EXPECT_EQ(EntriesOf(host), entries);
  if (row.after_run) row.after_run(host);
}

std::string KeptHandOff(const Shown& shown) { return shown.hand_off_before; }

std::string ExampleHandOffInTheHome(const Shown& shown) { return ExampleHandOff(shown.home); }

std::string ExampleFullReport(const Shown& shown) {
  return ReportThrough(ExampleReport(shown.home), ReportPart::kLastBlankLine);
}

std::string ExampleThenFailure(const Shown& shown, ReportPart last, const std::string& code_lines) {
  return ReportThrough(ExampleReport(shown.home), last) + FailureScreenBytes(code_lines);
}

std::string ExampleFailsOpeningTheCallerFile(const Shown& shown) {
  return ExampleThenFailure(shown, ReportPart::kHomePath,
                            ErrorOpening(shown.home, screen::kCallerFile));
}

std::string ExampleFailsOpeningTheConfigurationFile(const Shown& shown) {
  return ExampleThenFailure(shown, ReportPart::kCaller,
                            ErrorOpening(shown.home, screen::kConfigurationFile));
}

}  // namespace kelvrn::testing
