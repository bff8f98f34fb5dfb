// Whole runs with the calls of the system-call table failed that the
// whole-run sweep (system_call_faults_test.cc) never reaches, since its
// runs are root's, with standard output in a file: the user's groups, the
// name of the terminal, the user's locale and its converter; and the signal
// guard, whose actions are put back only where they were taken over. Each
// run still ends as a run ends, with exit status 0 and the report.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "run/run_sequence.h"
#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using platform::posix::SystemCall;
using platform::posix::SystemCalls;
using testing::HostDirectory;
using testing::HostLayout;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::TempDir;
using testing::UserRecords;
using testing::WriteBytes;

// The caller's last name holds code page 437 bytes 81h (u with diaeresis)
// and E1h (sharp s): FCh and DFh in ISO-8859-1, "u" and "?" as look-alikes.
// The host in "bbs" below the scratch directory.
const HostLayout kHost = {
    .home_directory = "bbs",
    .caller_file = "1 MARY M\x81LLER\xE1 A B C D 1 2 E\r\n",
    .configuration = "WF 1\r\nFG 2\r\n",
    .user_control_file = UserRecords({"SOMEONE", "MARY M\x81LLER\xE1"}),
    .hand_off_file = "OLD CALLER\r\n 1 \r\nX\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n",
};

std::string NewHandOff(const std::string& home) {
  return "MARY M\x81LLER\xE1\r\n 2 \r\n" + home + "\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n";
}

// Fails every call of `which` with `error` from the moment it is set.
SystemCall refused_call = SystemCall::kCount;
int refused_error = 0;
int RefuseCall(SystemCall call, long) { return call == refused_call ? refused_error : 0; }
void Refuse(SystemCall call, int error) {
  refused_call = call;
  refused_error = error;
  SystemCalls().hook = RefuseCall;
}

// ---------------------------------------------------------------------------
// The user's groups.

// A node user's hand-off file of the board's group (one of the user's
// groups, not the user's own) is replaced by a rename, which keeps its
// group. When the user's groups cannot be had, nothing shows that the new
// file could take that group: the old file is rewritten in place, and
// keeps it all the same.
TEST(CallsBeyondTheSweep, GroupsThatCannotBeHadRewriteTheFileInPlace) {
  KELVRN_SKIP_UNLESS_USER(testing::kTestUser);
  const group* nodes = getgrnam(testing::kNodeGroup);
  if (nodes == nullptr) GTEST_SKIP() << "no group " << testing::kNodeGroup;
  const passwd* user = getpwnam(testing::kTestUser);
  ASSERT_NE(user, nullptr);
  const uid_t uid = user->pw_uid;
  const gid_t board = nodes->gr_gid;
  ASSERT_NE(board, user->pw_gid);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "getgroups refused" : "getgroups answers");
    const HostDirectory host(kHost);
    const std::string& home = host.home();
    testing::LetEveryoneSearch(host.root());
    ASSERT_EQ(chown(home.c_str(), uid, board), 0);
    const std::string hand_off = home + "/kelvrn.dat";
    ASSERT_EQ(chown(hand_off.c_str(), uid, board), 0);
    ASSERT_EQ(chmod(hand_off.c_str(), 0664), 0);
    struct stat before {};
    ASSERT_EQ(stat(hand_off.c_str(), &before), 0);
    // The child's answer: 0 when the run showed the whole report.
    EXPECT_EQ(testing::RunAsUser(testing::kTestUser,
                                 [&] {
                                   const ProgramRun run = testing::RunSequenceForked(
                                       {},
                                       [&] {
                                         if (refused) Refuse(SystemCall::kGetgroups, EINVAL);
                                       },
                                       {"GTPATH=" + home});
                                   return run.exit_status == 0 && run.errors.empty() &&
                                                  !testing::FindFailureScreen(run.output) &&
                                                  run.output.find(" Output is to") !=
                                                      std::string::npos
                                              ? 0
                                              : 1;
                                 }),
              0);
    EXPECT_EQ(ReadBytes(hand_off), NewHandOff(home));
    struct stat after {};
    ASSERT_EQ(stat(hand_off.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, refused);
    EXPECT_EQ(after.st_uid, uid);
    EXPECT_EQ(after.st_gid, board);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(testing::DirectoryEntries(home),
              (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
  }
}

// ---------------------------------------------------------------------------
// The terminal: its name, the user's locale and its converter.

// What a run on a terminal wrote to it, and its wait status.
struct TerminalRun {
  std::string output;
  int status = -1;
};

// RunSequence in a forked copy of this test program, on a new
// pseudo-terminal of 80 x 25 that is its controlling terminal, its standard
// input and standard error, and, opened for writing only, its standard
// output, with `environment` as its whole environment and `prepare` run in
// the child first. The test answers every cursor query with row 5, column
// 1.
TerminalRun RunOnATerminal(const std::vector<std::string>& environment,
                           const std::function<void()>& prepare) {
  TerminalRun result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  const std::string name = ptsname(master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  std::vector<const char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(name.c_str(), O_RDWR);  // becomes the controlling terminal
    const int write_only = open(name.c_str(), O_WRONLY | O_NOCTTY);
    if (terminal < 0 || write_only < 0) _exit(126);
    termios mode{};
    tcgetattr(terminal, &mode);
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);  // the bytes as the run writes them
    tcsetattr(terminal, TCSANOW, &mode);
    dup2(terminal, 0);
    dup2(write_only, 1);
    dup2(terminal, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    clearenv();
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    if (prepare) prepare();
    _exit(RunSequence("", envp.data()));
  }
  if (child < 0) {
    close(master);
    return result;
  }
  std::size_t answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, 50) > 0) {
      char chunk[4096];
      const ssize_t n = read(master, chunk, sizeof(chunk));
      if (n > 0) result.output.append(chunk, static_cast<std::size_t>(n));
      if (n <= 0 && ended) break;  // EIO: the run has ended and closed its side
    } else if (ended) {
      break;
    }
    for (std::size_t at = result.output.find("\x1b[6n", answered); at != std::string::npos;
         at = result.output.find("\x1b[6n", answered)) {
      (void)!write(master, "\x1b[5;1R", 6);
      answered = at + 4;
    }
    if (!ended && waitpid(child, &result.status, WNOHANG) == child) ended = true;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &result.status, 0);
  }
  close(master);
  return result;
}

bool EndedWithStatusZero(const TerminalRun& run) {
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// The cursor report is read on the terminal of standard output. With
// standard output open for writing only and no /dev/tty to be had (a
// container or chroot without it), that terminal is opened by its name.
// When its name cannot be had either, nothing is asked: the report is
// drawn from the last row, and the run ends as it always does.
TEST(CallsBeyondTheSweep, ATerminalWhoseNameCannotBeHadIsNotAsked) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "ttyname_r refused" : "ttyname_r answers");
    const HostDirectory host(kHost);
    const TerminalRun run =
        RunOnATerminal({"GTPATH=" + host.home(), "TERM=xterm", "LANG=C.UTF-8"}, [refused] {
          SystemCalls().open = [](const char* path, int flags, mode_t mode) -> int {
            if (std::strcmp(path, "/dev/tty") == 0) {
              errno = ENOENT;
              return -1;
            }
            return open(path, flags, mode);
          };
          if (refused) Refuse(SystemCall::kTtynameR, ENOMEM);
        });
    EXPECT_TRUE(EndedWithStatusZero(run)) << run.status;
    EXPECT_EQ(run.output.find("\x1b[6n") != std::string::npos, !refused) << run.output;
    // Unasked, the report is drawn from the last row, the rows above it
    // scrolled.
    if (refused) {
      EXPECT_NE(run.output.find("\x1b[1;24r"), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find(" Output is to"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), NewHandOff(host.home()));
  }
}

// A locale of ISO-8859-1, made with localedef in `dir`; "" when it cannot
// be made (then the reason is in `why`).
std::string MakeLatin1Locale(const std::string& dir, std::string& why) {
  const std::string make =
      "localedef -i en_US -f ISO-8859-1 '" + dir + "/en_US.ISO-8859-1' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    why = "localedef could not make en_US.ISO-8859-1 (Debian: the locales package)";
    return "";
  }
  return dir;
}

// In a locale of ISO-8859-1 the glyphs are converted to it. A locale that
// cannot be set, or a converter that cannot be opened (no memory, no
// descriptor for its module), draws the look-alikes instead: the run goes
// on and ends as it always does.
TEST(CallsBeyondTheSweep, ALocaleOrConverterThatCannotBeHadDrawsTheLookAlikes) {
  TempDir locales;
  std::string why;
  if (MakeLatin1Locale(locales.path(), why).empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    void (*prepare)();
    const char* caller;  // as the terminal gets it
  };
  const Case cases[] = {
      {"both had", [] {}, "MARY M\xFCLLER\xDF"},
      {"setlocale refused",
       [] {
         // Only the setting of the user's locale: the query and the
         // restoring of the program's own still answer.
         SystemCalls().setlocale = [](int category, const char* locale) -> char* {
           if (locale != nullptr && locale[0] == '\0') return nullptr;
           return std::setlocale(category, locale);
         };
       },
       "MARY MuLLER?"},
      {"iconv_open refused with ENOMEM", [] { Refuse(SystemCall::kIconvOpen, ENOMEM); },
       "MARY MuLLER?"},
      {"iconv_open refused with EMFILE", [] { Refuse(SystemCall::kIconvOpen, EMFILE); },
       "MARY MuLLER?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostDirectory host(kHost);
    const TerminalRun run = RunOnATerminal({"GTPATH=" + host.home(), "TERM=xterm",
                                            "LOCPATH=" + locales.path(), "LANG=en_US.ISO-8859-1"},
                                           c.prepare);
    EXPECT_TRUE(EndedWithStatusZero(run)) << run.status;
    EXPECT_NE(run.output.find(std::string(" The Caller online is ......... : ") + c.caller),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" Output is to"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(host.File("kelvrn.dat")), NewHandOff(host.home()));
  }
}

// ---------------------------------------------------------------------------
// The signal guard.

// Two actions of the program's own.
void Handle(int) {}
void HandleToo(int) {}

using SignalHandler = void (*)(int);

// The action of `signal_number` now.
SignalHandler ActionOf(int signal_number) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

// The run's protection takes SIGPIPE over and puts the program's own action
// back at its end. An action that cannot be taken over stays the
// program's through the run, and nothing is "put back" at its end: neither
// a blank action nor one that an earlier run took over.
TEST(CallsBeyondTheSweep, AGuardThatCannotBeSetLeavesTheSignalsOwnAction) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "sigaction refused" : "sigaction answers");
    const SignalHandler handler = refused ? HandleToo : Handle;
    struct sigaction own {};
    own.sa_handler = handler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGPIPE, &own, &saved), 0);
    if (refused) Refuse(SystemCall::kSigaction, EINVAL);
    platform::BeginRunProtection();
    platform::posix::ResetSystemCalls();  // refused at the start only
    const auto during = ActionOf(SIGPIPE);
    platform::EndRunProtection();
    const auto after = ActionOf(SIGPIPE);
    sigaction(SIGPIPE, &saved, nullptr);
    EXPECT_EQ(during == handler, refused);
    EXPECT_TRUE(refused || during == SIG_IGN);
    EXPECT_TRUE(after == handler);
  }
}

}  // namespace
}  // namespace kelvrn
