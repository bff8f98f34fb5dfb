// The built program under faults: signals mid-run, no free descriptors,
// files that cannot be opened, and host files that change while they are
// read. Every case ends with the screen the run defines and exit status 0,
// except the two signals that end a tool, which end it as they end any.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ErrorOpening;
using testing::HostDirectory;
using testing::HostLayout;
using testing::Lines;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::ReportLine;
using testing::Upper;
using testing::UserRecord;
using testing::UserRecords;
using testing::WriteBytes;

// A host with `first_name` SMITH online, found in record 2, and an old
// hand-off file.
HostLayout Host(const std::string& first_name) {
  return {.caller_file = "1 " + first_name + " SMITH A B C D 1 2 E\r\n",
          .configuration = Lines({"WF 1", "FG 2"}),
          .user_control_file = UserRecords({"SOMEONE", first_name + " SMITH"}),
          .hand_off_file = Lines({"OLD CALLER", " 1 ", "X", " 0 ", " 0 ", " 0 ", " 0 ", " 0 "})};
}

ProgramRun RunOn(const std::string& home) {
  ProgramOptions options;
  options.arguments = {home};
  return testing::RunProgram(options);
}

// The run in a forked copy of this test program, with only `free_count`
// descriptors free above the standard three. (The built program cannot be
// started that way: the loader itself needs a descriptor for the libraries.)
ProgramRun RunWithFreeDescriptors(const std::string& home, int free_count) {
  return testing::RunSequenceForked({home}, [free_count] {
    const rlim_t limit = 3 + static_cast<rlim_t>(free_count);
    const rlimit limits{limit, limit};
    setrlimit(RLIMIT_NOFILE, &limits);
  });
}

// The failure screen's code line ("" when it names no file), or "no
// failure screen".
std::string CodeLine(const ProgramRun& run) {
  if (run.output.find(testing::screen::kFailureHeading) == std::string::npos) {
    return "no failure screen";
  }
  const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
  return screen ? screen->code_line : "a failure screen cut short: " + run.output;
}

// Runs the program on a host whose caller name of 6,000 bytes makes more
// output than the one-page pipe holds, and sends the signal once the output
// has begun: the program is then blocked writing the caller line, before
// it opens the configuration file, with the signal guard in force.
ProgramRun RunAndSignal(const std::string& home, int signal_number) {
  ProgramOptions options;
  options.arguments = {home};
  testing::StartedProgram program = testing::StartProgram(options);
  testing::WaitForOutput(program);
  testing::SignalProgram(program, signal_number);
  return testing::FinishProgram(program);
}

TEST(Faults, BreakKeysDoNotInterruptTheRun) {
  const std::string first_name(6000, 'A');
  for (const int signal_number : {SIGINT, SIGQUIT}) {
    const HostDirectory host(Host(first_name));
    const ProgramRun run = RunAndSignal(host.home(), signal_number);
    EXPECT_EQ(run.end_signal, 0) << signal_number;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CodeLine(run), "no failure screen");
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")).substr(0, 6008), first_name + " SMITH\r\n");
  }
}

TEST(Faults, TerminationSignalsEndTheRunAsTheyEndATool) {
  const std::string first_name(6000, 'A');
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    const HostDirectory host(Host(first_name));
    const std::string old_file = ReadBytes(host.File("kelvrn.dat"));
    const ProgramRun run = RunAndSignal(host.home(), signal_number);
    // Ended by the signal before it could pass the caller line (a signal
    // during the writing of the hand-off file is in the file channels'
    // tests): the hand-off file is the old one and nothing else is left.
    EXPECT_EQ(run.end_signal, signal_number);
    EXPECT_EQ(run.exit_status, -1);
    EXPECT_EQ(run.output.find(testing::screen::kLanPathLabel), std::string::npos);
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), old_file);
    EXPECT_EQ(testing::DirectoryEntries(host.home()),
              (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
  }
}

TEST(Faults, AReaderThatHasGoneIsIgnored) {
  const HostDirectory host(Host("ANNA"));
  ProgramOptions options;
  options.arguments = {host.home()};
  testing::StartedProgram program = testing::StartProgram(options);
  close(program.output_pipe);  // as `kelvrn DIR | true` does
  program.output_pipe = -1;
  const ProgramRun run = testing::FinishProgram(program);
  EXPECT_EQ(run.end_signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "");  // the lines were not wanted: nothing to tell
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
}

TEST(Faults, AStandardOutputThatRefusesIsToldOnStandardError) {
  struct Case {
    const char* what;
    void (*prepare)();
    const char* errors;
  };
  const Case cases[] = {
      {"a full device",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
         close(full);
       },
       "kelvrn: standard output: No space left on device\n"},
      {"a closed descriptor", [] { close(1); }, "kelvrn: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostDirectory host(Host("ANNA"));
    const ProgramRun run = testing::RunSequenceForked({host.home()}, c.prepare);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, c.errors);  // one line, however many writes were refused
    // The run itself went on to its end.
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
  }
}

TEST(Faults, NoFreeFileDescriptors) {
  if (testing::kSanitizedBuild)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors itself: runs in the default build";
  const HostDirectory host(Host("ANNA"));
  const std::string home = Upper(host.home());
  // Only the three standard descriptors: the first open fails.
  const ProgramRun none = RunWithFreeDescriptors(host.home(), 0);
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_EQ(CodeLine(none), ErrorOpening(home, testing::screen::kCallerFile));
  // One free descriptor is enough: the run has one file open at a time.
  const ProgramRun one = RunWithFreeDescriptors(host.home(), 1);
  EXPECT_EQ(one.exit_status, 0);
  EXPECT_EQ(CodeLine(one), "no failure screen");
  EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
}

// The host files that a test makes impossible to open, and how the failure
// screen names each.
struct UnopenableFile {
  const char* name;
  const char* shown;
};
constexpr UnopenableFile kUnopenableFiles[] = {
    {testing::kCallerFileName, testing::screen::kCallerFile},
    {testing::kConfigurationName, testing::screen::kConfigurationFile},
    {testing::kUserControlFileName, testing::screen::kUserControlFile},
};

TEST(Faults, UnreadableHostFiles) {
  // As an unprivileged user: root reads every file.
  KELVRN_SKIP_UNLESS_USER(testing::kTestUser);
  for (const UnopenableFile& c : kUnopenableFiles) {
    SCOPED_TRACE(c.name);
    const HostDirectory host(Host("ANNA"));
    testing::LetEveryoneSearch(host.home());
    std::filesystem::permissions(host.File(c.name), std::filesystem::perms::none);
    const std::string before = ReadBytes(host.File("kelvrn.dat"));
    const std::string code_line = ErrorOpening(Upper(host.home()), c.shown);
    // The child's result: 0 when the run showed the screen for that file.
    EXPECT_EQ(testing::RunAsUser(testing::kTestUser,
                                 [&] {
                                   const ProgramRun run = RunOn(host.home());
                                   return run.exit_status == 0 && CodeLine(run) == code_line ? 0
                                                                                             : 1;
                                 }),
              0);
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), before);
  }
}

TEST(Faults, HostRewritesTheCallerFileWhileItIsRead) {
  const HostDirectory host(Host("ANNA"));
  const std::string home = Upper(host.home());
  // The host rewrites its file in place, as a DOS program does: cut, then
  // write, so a reader can meet it empty or half written.
  const std::string lines[] = {"1 ANNA SMITH A B C D 1 2 E\r\n",
                               "1 BERT SMITH A B C D 1 2 E\r\n" + std::string(2000, 'x') + "\r\n"};
  int writes = 0;
  testing::LoopBeside host_program = testing::StartLoopBeside([&] {
    WriteBytes(host.File("gtuser.bbs"), lines[writes++ % 2]);
    return std::string();
  });
  for (int i = 0; i < 40; ++i) {
    const ProgramRun run = RunOn(host.home());
    EXPECT_EQ(run.exit_status, 0);
    const std::string code_line = CodeLine(run);
    if (code_line == "no failure screen") {
      const bool anna = run.output.find(ReportLine(testing::screen::kCallerLabel, "ANNA SMITH")) !=
                        std::string::npos;
      const bool bert = run.output.find(ReportLine(testing::screen::kCallerLabel, "BERT SMITH")) !=
                        std::string::npos;
      EXPECT_TRUE(anna != bert) << run.output;
    } else {
      // Met empty or cut short: the general failure screen, no file named.
      EXPECT_EQ(code_line, "") << run.output;
    }
  }
  testing::StopLoopBeside(host_program);
}

TEST(Faults, UserControlFileShortenedDuringTheSearch) {
  const HostDirectory host(Host("ANNA"));
  std::string full;
  for (int i = 1; i < 1500; ++i) full += UserRecord("SOMEONE");
  full += UserRecord("ANNA SMITH");
  for (int i = 1500; i < 2000; ++i) full += UserRecord("SOMEONE");
  int writes = 0;
  testing::LoopBeside host_program = testing::StartLoopBeside([&] {
    if (writes++ % 2 == 0) {
      std::filesystem::resize_file(host.File("_user.ctl"), 0);
    } else {
      WriteBytes(host.File("_user.ctl"), full);
    }
    return std::string();
  });
  for (int i = 0; i < 40; ++i) {
    const ProgramRun run = RunOn(host.home());
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_EQ(CodeLine(run), "no failure screen") << run.output;
    // The index is the match, or one past the records counted when the
    // search began (records cut away meanwhile read as zeros).
    const std::string hand_off = ReadBytes(host.File("kelvrn.dat"));
    const std::size_t line2 = hand_off.find("\r\n") + 2;
    const int index = std::stoi(hand_off.substr(line2, hand_off.find("\r\n", line2) - line2));
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 2001);
  }
  testing::StopLoopBeside(host_program);
}

}  // namespace
}  // namespace kelvrn
