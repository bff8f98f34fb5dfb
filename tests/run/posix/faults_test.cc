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
#include <atomic>
#include <filesystem>
#include <thread>

#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::TempDir;
using testing::Upper;
using testing::UserRecord;
using testing::WriteBytes;

void MakeHost(const std::string& dir, const std::string& first_name) {
  WriteBytes(dir + "/gtuser.bbs", "1 " + first_name + " SMITH A B C D 1 2 E\r\n");
  WriteBytes(dir + "/gt.cnf", "WF 1\r\nFG 2\r\n");
  WriteBytes(dir + "/_user.ctl", UserRecord("SOMEONE") + UserRecord(first_name + " SMITH"));
  WriteBytes(dir + "/kelvrn.dat", "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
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

// The failure screen's code line for a run on `home`, or "" when it shows
// none; npos when the run showed no failure screen.
std::string CodeLine(const ProgramRun& run) {
  const std::size_t heading =
      run.output.find("\a*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***\r\n\r\n");
  if (heading == std::string::npos) return "no failure screen";
  std::string rest = run.output.substr(heading + 49);
  const std::string closing = "   Please refer to the documentation for help!\r\n";
  EXPECT_TRUE(rest.size() >= closing.size() &&
              rest.compare(rest.size() - closing.size(), closing.size(), closing) == 0)
      << rest;
  return rest.substr(0, rest.size() - std::min(rest.size(), closing.size()));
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
    TempDir dir;
    MakeHost(dir.path(), first_name);
    const ProgramRun run = RunAndSignal(dir.path(), signal_number);
    EXPECT_EQ(run.end_signal, 0) << signal_number;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CodeLine(run), "no failure screen");
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")).substr(0, 6008), first_name + " SMITH\r\n");
  }
}

TEST(Faults, TerminationSignalsEndTheRunAsTheyEndATool) {
  const std::string first_name(6000, 'A');
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    TempDir dir;
    MakeHost(dir.path(), first_name);
    const std::string old_file = ReadBytes(dir.File("kelvrn.dat"));
    const ProgramRun run = RunAndSignal(dir.path(), signal_number);
    // Ended by the signal before it could pass the caller line (a signal
    // during the writing of the hand-off file is in the file channels'
    // tests): the hand-off file is the old one and nothing else is left.
    EXPECT_EQ(run.end_signal, signal_number);
    EXPECT_EQ(run.exit_status, -1);
    EXPECT_EQ(run.output.find(" The LANPATH is"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), old_file);
    EXPECT_EQ(testing::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
  }
}

TEST(Faults, AReaderThatHasGoneIsIgnored) {
  TempDir dir;
  MakeHost(dir.path(), "ANNA");
  ProgramOptions options;
  options.arguments = {dir.path()};
  testing::StartedProgram program = testing::StartProgram(options);
  close(program.output_pipe);  // as `kelvrn DIR | true` does
  program.output_pipe = -1;
  const ProgramRun run = testing::FinishProgram(program);
  EXPECT_EQ(run.end_signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "");  // the lines were not wanted: nothing to tell
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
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
    TempDir dir;
    MakeHost(dir.path(), "ANNA");
    const ProgramRun run = testing::RunSequenceForked({dir.path()}, c.prepare);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, c.errors);  // one line, however many writes were refused
    // The run itself went on to its end.
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
  }
}

TEST(Faults, NoFreeFileDescriptors) {
  if (testing::kSanitizedBuild)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors itself: runs in the default build";
  TempDir dir;
  MakeHost(dir.path(), "ANNA");
  const std::string home = Upper(dir.path());
  // Only the three standard descriptors: the first open fails.
  const ProgramRun none = RunWithFreeDescriptors(dir.path(), 0);
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_EQ(CodeLine(none), "   Error opening " + home + "\\GTUSER.BBS\r\n");
  // One free descriptor is enough: the run has one file open at a time.
  const ProgramRun one = RunWithFreeDescriptors(dir.path(), 1);
  EXPECT_EQ(one.exit_status, 0);
  EXPECT_EQ(CodeLine(one), "no failure screen");
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")).substr(0, 17), "ANNA SMITH\r\n 2 \r\n");
}

// The host files that a test makes impossible to open, and the code line
// of each (after "   Error opening " + path).
struct UnopenableFile {
  const char* name;
  const char* code_line;
};
constexpr UnopenableFile kUnopenableFiles[] = {
    {"gtuser.bbs", "\\GTUSER.BBS"},
    {"gt.cnf", "\\GT.CNF"},
    {"_user.ctl", "\\_USER.CTL"},
};

TEST(Faults, HostFilesThatAreDirectories) {
  // A directory in place of a file, which even root cannot read as one.
  for (const UnopenableFile& c : kUnopenableFiles) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeHost(dir.path(), "ANNA");
    std::filesystem::remove(dir.File(c.name));
    std::filesystem::create_directory(dir.File(c.name));
    const std::string before = ReadBytes(dir.File("kelvrn.dat"));
    const ProgramRun run = RunOn(dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CodeLine(run), "   Error opening " + Upper(dir.path()) + c.code_line + "\r\n");
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), before);
  }
}

TEST(Faults, UnreadableHostFiles) {
  // As an unprivileged user: root reads every file.
  KELVRN_SKIP_UNLESS_USER(testing::kTestUser);
  for (const UnopenableFile& c : kUnopenableFiles) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeHost(dir.path(), "ANNA");
    testing::MakeReachable(dir.path());
    std::filesystem::permissions(dir.File(c.name), std::filesystem::perms::none);
    const std::string before = ReadBytes(dir.File("kelvrn.dat"));
    const std::string code_line = "   Error opening " + Upper(dir.path()) + c.code_line + "\r\n";
    // The child's result: 0 when the run showed the screen for that file.
    EXPECT_EQ(testing::RunAsUser(testing::kTestUser,
                                 [&] {
                                   const ProgramRun run = RunOn(dir.path());
                                   return run.exit_status == 0 && CodeLine(run) == code_line ? 0
                                                                                             : 1;
                                 }),
              0);
    EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), before);
  }
}

TEST(Faults, APathPartThatIsAFile) {
  TempDir dir;
  MakeHost(dir.path(), "ANNA");
  const ProgramRun run = RunOn(dir.File("gt.cnf/board"));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(CodeLine(run),
            "   Error opening " + Upper(dir.File("gt.cnf/board")) + "\\GTUSER.BBS\r\n");
}

TEST(Faults, HostRewritesTheCallerFileWhileItIsRead) {
  TempDir dir;
  MakeHost(dir.path(), "ANNA");
  const std::string home = Upper(dir.path());
  std::atomic<bool> stop{false};
  // The host rewrites its file in place, as a DOS program does: cut, then
  // write, so a reader can meet it empty or half written.
  std::thread host([&] {
    const std::string lines[] = {
        "1 ANNA SMITH A B C D 1 2 E\r\n",
        "1 BERT SMITH A B C D 1 2 E\r\n" + std::string(2000, 'x') + "\r\n"};
    for (int i = 0; !stop; ++i) WriteBytes(dir.File("gtuser.bbs"), lines[i % 2]);
  });
  for (int i = 0; i < 40; ++i) {
    const ProgramRun run = RunOn(dir.path());
    EXPECT_EQ(run.exit_status, 0);
    const std::string code_line = CodeLine(run);
    if (code_line == "no failure screen") {
      const bool anna =
          run.output.find(" The Caller online is ......... : ANNA SMITH\r\n") != std::string::npos;
      const bool bert =
          run.output.find(" The Caller online is ......... : BERT SMITH\r\n") != std::string::npos;
      EXPECT_TRUE(anna != bert) << run.output;
    } else {
      // Met empty or cut short: the general failure screen, no file named.
      EXPECT_EQ(code_line, "") << run.output;
    }
  }
  stop = true;
  host.join();
}

TEST(Faults, UserControlFileShortenedDuringTheSearch) {
  TempDir dir;
  MakeHost(dir.path(), "ANNA");
  std::string full;
  for (int i = 1; i < 1500; ++i) full += UserRecord("SOMEONE");
  full += UserRecord("ANNA SMITH");
  for (int i = 1500; i < 2000; ++i) full += UserRecord("SOMEONE");
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int i = 0; !stop; ++i) {
      if (i % 2 == 0) {
        std::filesystem::resize_file(dir.File("_user.ctl"), 0);
      } else {
        WriteBytes(dir.File("_user.ctl"), full);
      }
    }
  });
  for (int i = 0; i < 40; ++i) {
    const ProgramRun run = RunOn(dir.path());
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_EQ(CodeLine(run), "no failure screen") << run.output;
    // The index is the match, or one past the records counted when the
    // search began (records cut away meanwhile read as zeros).
    const std::string hand_off = ReadBytes(dir.File("kelvrn.dat"));
    const std::size_t line2 = hand_off.find("\r\n") + 2;
    const int index = std::stoi(hand_off.substr(line2, hand_off.find("\r\n", line2) - line2));
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 2001);
  }
  stop = true;
  host.join();
}

}  // namespace
}  // namespace kelvrn
