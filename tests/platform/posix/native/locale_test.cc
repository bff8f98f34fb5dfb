// The program on a terminal whose locale is not UTF-8: the glyphs reach it
// converted to the locale's character set. The program is linked with the
// C library inside it, whose converters for most character sets are loaded
// at run time; this shows that they are found and used. The locale is made
// with localedef (ISO-8859-1, from the system's locale sources); the test is
// skipped where those are not installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_directory.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

using testing::TempDir;

// Everything the program writes to its terminal until it ends; its wait
// status in `status`.
std::string RunOnTerminal(const std::vector<std::string>& environment, int& status) {
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(kelvrn::testing::ProgramPath()), nullptr};
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  std::string output;
  if (pid < 0) return output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{terminal, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      continue;
    }
    char chunk[4096];
    const ssize_t n = read(terminal, chunk, sizeof(chunk));
    if (n <= 0) break;  // EIO once the program has ended and closed its side
    output.append(chunk, static_cast<std::size_t>(n));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(terminal);
  return output;
}

TEST(NonUtf8Locale, GlyphsAreConvertedToTheLocalesCharacterSet) {
  TempDir scratch;
  const std::string locales = scratch.File("locales");
  const std::string make_locale = "mkdir -p '" + locales +
                                  "' && localedef -i en_US -f ISO-8859-1 '" + locales +
                                  "/en_US.ISO-8859-1' >/dev/null 2>&1";
  if (std::system(make_locale.c_str()) != 0) {
    GTEST_SKIP() << "localedef could not make en_US.ISO-8859-1 (Debian: the locales package)";
  }
  // The caller's last name holds code page 437 bytes 81h (u with diaeresis)
  // and E1h (sharp s): ISO-8859-1 has both, as FCh and DFh. A program that
  // cannot convert shows its look-alikes, "u" and "?", instead.
  const testing::HostDirectory home(
      {.caller_file = "12 MARY M\x81LLER\xE1 555-0142 TARNWICK ANSI 19:42 60 1200 Y\r\n",
       .configuration = testing::Lines({"WF 1", "DU 0", "HF 25", "OF -2", "FG 7"}),
       .user_control_file = testing::kNoFile,
       .hand_off_file = testing::kNoFile});
  int status = 0;
  const std::string output = RunOnTerminal(
      {"GTPATH=" + home.home(), "LOCPATH=" + locales, "LANG=en_US.ISO-8859-1", "TERM=xterm"},
      status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("MARY M\xFCLLER\xDF"), std::string::npos) << output;
  // No UTF-8 form of any glyph: the double vertical line of the banner is
  // E2 95 91 in UTF-8, and its look-alike here.
  EXPECT_EQ(output.find("\xE2\x95"), std::string::npos) << output;
  EXPECT_NE(output.find("| KELVARN? v4.0A"), std::string::npos) << output;
  // The hand-off file has the caller's own bytes, unconverted.
  EXPECT_EQ(testing::ReadBytes(home.File("kelvrn.dat")).substr(0, 14), "MARY M\x81LLER\xE1\r\n");
}

}  // namespace
}  // namespace kelvrn
