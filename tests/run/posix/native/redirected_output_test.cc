// Redirected output reaches standard output as it is printed: the built
// program is traced (ptrace) from its start, stopped at the system calls
// that open its files and read the user control file, and what the output
// file holds at each of those moments is compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::HostDirectory;
using testing::HostLayout;
using testing::Lines;
using testing::ReadBytes;
using testing::Report;
using testing::ReportLine;
using testing::ReportPart;
using testing::ReportThrough;
using testing::TempDir;
using testing::Upper;
using testing::UserRecords;
namespace screen = testing::screen;

// The part of the path after its last slash.
std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A text of the traced program's memory, up to its NUL (at most 4 KiB).
std::string TracedText(pid_t pid, std::uint64_t address) {
  const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (memory < 0) return "";
  char buffer[4096] = {};
  const ssize_t got = pread(memory, buffer, sizeof(buffer) - 1, static_cast<off_t>(address));
  close(memory);
  return got > 0 ? std::string(buffer) : "";
}

// What the traced program has open on descriptor fd.
std::string TracedDescriptor(pid_t pid, std::uint64_t fd) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), target, sizeof(target));
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

enum class Traced { kGoOn, kKill, kLetRun };

// A system call as the traced program enters it: its number and the file it
// names (the path of an openat, the file of a pread64), or "".
struct CallEntry {
  std::uint64_t number = 0;
  std::string file;
};

// Runs the built program on `home` with standard output redirected to
// `out_path`, and calls `at_call` at the entry of every openat and pread64.
// kKill ends the program with SIGKILL before that call runs; kLetRun stops
// tracing and lets it run to its end. Returns the wait status.
int TraceRun(const std::string& home, const std::string& out_path,
             const std::function<Traced(const CallEntry&)>& at_call) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    std::string program = testing::ProgramPath();
    std::string argument = home;
    char* argv[] = {program.data(), argument.data(), nullptr};
    char* envp[] = {nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at the exec
  // ptrace takes its address and data as pointer-sized arguments: numbers
  // go as long.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, long{PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL});
  int pass_signal = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, long{pass_signal});
    pass_signal = 0;
    if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) {
      return status;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass_signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, static_cast<long>(sizeof(info)), &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    CallEntry entry;
    entry.number = info.entry.nr;
    if (entry.number == SYS_openat) {
      entry.file = TracedText(child, info.entry.args[1]);
    } else if (entry.number == SYS_pread64) {
      entry.file = TracedDescriptor(child, info.entry.args[0]);
    } else {
      continue;
    }
    const Traced next = at_call(entry);
    if (next == Traced::kKill) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return status;
    }
    if (next == Traced::kLetRun) {
      ptrace(PTRACE_DETACH, child, nullptr, nullptr);
      waitpid(child, &status, 0);
      return status;
    }
  }
}

// A host: ANNA SMITH online, found in record 2; an old hand-off file.
const HostLayout kHost = {
    .caller_file = "1 ANNA SMITH A B C D 1 2 E\r\n",
    .configuration = Lines({"WF 1", "LR X"}),
    .user_control_file = UserRecords({"SOMEONE", "ANNA SMITH"}),
    .hand_off_file = Lines({"OLD CALLER", " 1 ", "X", " 0 ", " 0 ", " 0 ", " 0 ", " 0 "}),
};

TEST(RedirectedOutput, EachLineIsOutBeforeTheNextFileIsOpened) {
  const HostDirectory host(kHost);
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string home = Upper(host.home());
  const Report report{home, "ANNA SMITH", "X", " 1 ", "OLD CALLER"};
  const std::string head = ReportThrough(report, ReportPart::kHomePath);
  const std::string caller = ReportLine(screen::kCallerLabel, "ANNA SMITH");
  const std::string lan = ReportLine(screen::kLanPathLabel, "X");
  const std::string record = std::string(screen::kRecordNumberLabel) + " 1 \r\n";
  const std::string rest = ReportLine(screen::kPreviousCallerLabel, "OLD CALLER") + "\r\n" +
                           screen::kOutputLabel + home + "\\kelvrn.dat\r\n\r\n";

  // The output as it stood when each file was first opened.
  std::map<std::string, std::string> at_first_open;
  const int status = TraceRun(host.home(), out_path, [&](const CallEntry& entry) {
    if (entry.number != SYS_openat) return Traced::kGoOn;
    const std::string name = LastPart(entry.file);
    if (name != "gtuser.bbs" && name != "gt.cnf" && name != "_user.ctl" && name != "kelvrn.dat") {
      return Traced::kGoOn;
    }
    at_first_open.emplace(name, ReadBytes(out_path));
    // The hand-off file is the last file: the rest runs untraced (the leak
    // check of a sanitized build traces the program itself at its end).
    return name == "kelvrn.dat" ? Traced::kLetRun : Traced::kGoOn;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(at_first_open["gtuser.bbs"], head);
  EXPECT_EQ(at_first_open["gt.cnf"], head + caller);
  EXPECT_EQ(at_first_open["_user.ctl"], head + caller + lan);
  EXPECT_EQ(at_first_open["kelvrn.dat"], head + caller + lan + record);
  EXPECT_EQ(ReadBytes(out_path), head + caller + lan + record + rest);
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
}

TEST(RedirectedOutput, ARunKilledDuringTheSearchLeavesEveryLinePrintedBeforeIt) {
  const HostDirectory host(kHost);
  const std::string before = ReadBytes(host.File("kelvrn.dat"));
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  bool searched = false;
  const int status = TraceRun(host.home(), out_path, [&](const CallEntry& entry) {
    if (entry.number != SYS_pread64 || LastPart(entry.file) != "_user.ctl") return Traced::kGoOn;
    searched = true;
    return Traced::kKill;  // the first read of a record
  });
  ASSERT_TRUE(searched);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  const std::string home = Upper(host.home());
  EXPECT_EQ(ReadBytes(out_path),
            ReportThrough({home, "ANNA SMITH", "X", "", ""}, ReportPart::kLanPath));
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), before);
}

// Runs the built program on `home` with standard output a new file at
// `out_path` (or, with `to_pipe`, a pipe whose bytes are read into that
// file) and the environment given; returns the wait status.
int RunWithOutputTo(const std::string& home, const std::vector<std::string>& environment,
                    const std::string& out_path, bool to_pipe) {
  int pipe_ends[2] = {-1, -1};
  if (to_pipe && pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int out =
        to_pipe ? pipe_ends[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    if (to_pipe) close(pipe_ends[0]);
    std::string program = testing::ProgramPath();
    std::string argument = home;
    char* argv[] = {program.data(), argument.data(), nullptr};
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    envp.reserve(entries.size() + 1);
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  if (to_pipe) {
    close(pipe_ends[1]);
    std::string bytes;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(pipe_ends[0], chunk, sizeof(chunk))) > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    close(pipe_ends[0]);
    testing::WriteBytes(out_path, bytes);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// TERM=dumb names the terminal, not standard output: redirected to a file or
// a pipe, the report is bytes in code page 437 as in every other run,
// never the glyphs or ASCII look-alikes that a dumb terminal is
// given, whatever the locale's character set.
TEST(RedirectedOutput, UnderADumbTerminalTheBytesAreCodePage437) {
  // A caller name with bytes that a terminal would be given as glyphs: code
  // page 437 letters and box drawing, bytes below 20h, an escape sequence.
  const std::string first = "M\x01\x02\x03RY";
  const std::string last = "J\x82\xB3\xC4\xDB\x7F\x1B[31mNES";
  const std::string caller = first + " " + last;
  const std::string caller_line = "1 " + caller + " A B C D 1 2 E\r\n";
  for (const char* language : {"LANG=C", "LANG=C.UTF-8", "LC_ALL=C"}) {
    for (const bool to_pipe : {false, true}) {
      SCOPED_TRACE(std::string(language) + (to_pipe ? ", a pipe" : ", a file"));
      const HostDirectory host(HostLayout{.caller_file = caller_line});
      TempDir capture;
      const std::string out_path = capture.File("stdout");
      const int status = RunWithOutputTo(host.home(), {"TERM=dumb", language, "PATH=/usr/bin:/bin"},
                                         out_path, to_pipe);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      // No record matches among the example's 13.
      EXPECT_EQ(ReadBytes(out_path),
                testing::FullReport(Upper(host.home()), caller, "", " 13 ", "ANNA BERG"));
    }
  }
  // And the failure screen: the bell byte, then the lines.
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const int status = RunWithOutputTo("", {"TERM=dumb", "LANG=C"}, out_path, false);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(ReadBytes(out_path),
            testing::kBanner + testing::FailureScreenBytes(testing::NoHomePathLines()));
}

}  // namespace
}  // namespace kelvrn
