// The terminal on POSIX: its size, the cursor report, the input mode, the
// character set of the locale, and the writes to standard output, through
// the system-call table (the signal clean-up's calls aside).
#include "platform/terminal.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "platform/process_internal.h"
#include "platform/terminal_internal.h"

namespace kelvrn::platform {

using namespace posix;

namespace {

// The character converted by iconv, or "" when the set lacks it.
std::string Convert(iconv_t converter, const std::string& utf8) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string in_buffer = utf8;
  char out_buffer[32];
  char* in = in_buffer.data();
  char* out = out_buffer;
  std::size_t in_left = utf8.size();
  std::size_t out_left = sizeof(out_buffer);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0) {
    return std::string();
  }
  // Ends a shift state, for sets that have one (such forms are refused).
  if (iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
    return std::string();
  }
  return std::string(out_buffer, static_cast<std::size_t>(out - out_buffer));
}

// Closes an iconv converter.
struct ConverterCloser {
  void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

// The clean-up's state, shared with the signal handler.
volatile sig_atomic_t cleanup_armed = 0;
volatile sig_atomic_t input_mode_changed = 0;
int input_mode_fd = -1;
termios saved_input_mode{};

// Ends a sequence that a signal cut short (CAN), the terminal's colours, the
// whole screen as scrolling region with the cursor saved and restored
// around it (setting the region homes the cursor), the cursor visible.
constexpr char kSignalRestore[] =
    "\x18\x1b[0m\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h";

constexpr int kLargestSide = 1000;
constexpr int kAnswerMilliseconds = 200;

// A descriptor on which the terminal of standard output can be read: the
// controlling terminal when it is that terminal, standard output itself
// when it is open for reading, or that terminal opened by its name. -1 when
// there is none. A descriptor opened here is given to `opened`, which
// closes it.
int AnswerDescriptor(FileHandle& opened) {
  struct stat out {};
  if (SysFstat(STDOUT_FILENO, &out) != 0) return -1;
  FileHandle tty(SysOpen("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (tty.is_open() && SysFstat(static_cast<int>(tty.native()), &st) == 0 &&
      st.st_rdev == out.st_rdev) {
    opened = std::move(tty);
    return static_cast<int>(opened.native());
  }
  const int flags = SysFcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return STDOUT_FILENO;
  char name[PATH_MAX];
  if (SysTtynameR(STDOUT_FILENO, name, sizeof(name)) != 0) return -1;
  opened = FileHandle(SysOpen(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  return opened.is_open() ? static_cast<int>(opened.native()) : -1;
}

long long NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Finds "ESC [ row ; column R" in the bytes read so far.
bool ParseCursorReport(const std::string& bytes, int& row, int& column) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t i = start + 2;
    long long values[2] = {0, 0};
    bool good = true;
    for (int part = 0; part < 2 && good; ++part) {
      const std::size_t digits = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - digits < 6) {
        values[part] = values[part] * 10 + (bytes[i] - '0');
        ++i;
      }
      const char expected = part == 0 ? ';' : 'R';
      good = i > digits && i < bytes.size() && bytes[i] == expected;
      ++i;
    }
    if (good && values[0] > 0 && values[1] > 0) {
      row = static_cast<int>(values[0]);
      column = static_cast<int>(values[1]);
      return true;
    }
  }
  return false;
}

// Sets the terminal's input on fd to hand over bytes without waiting for a
// line and without echo (`min_bytes` as VMIN), the old mode kept for
// LeaveKeyMode and for the signal clean-up. `how` is TCSANOW, or TCSAFLUSH
// to discard what was typed before. False when the mode cannot be changed.
bool EnterKeyMode(int fd, cc_t min_bytes, int how) {
  termios mode{};
  if (SysTcgetattr(fd, &mode) != 0) return false;
  saved_input_mode = mode;
  input_mode_fd = fd;
  // The mode is complete before the handler may use it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  input_mode_changed = 1;
  termios raw = mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = min_bytes;
  raw.c_cc[VTIME] = 0;
  return SysTcsetattr(fd, how, &raw) == 0;
}

void LeaveKeyMode() {
  SysTcsetattr(input_mode_fd, TCSANOW, &saved_input_mode);
  input_mode_changed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// True when bytes wait to be read on fd: keys typed ahead, which belong to
// whatever runs after this program.
bool InputWaiting(int fd) {
  int waiting = 0;
  return SysIoctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

// The size of the terminal on standard output, when it can be found;
// otherwise columns and rows are left as they are.
void TerminalSize(int& columns, int& rows) {
  winsize size{};
  if (SysIoctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = std::min<int>(size.ws_col, kLargestSide);
    rows = std::min<int>(size.ws_row, kLargestSide);
  }
}

// Asks the terminal for its cursor position and waits a short time for the
// answer, with the terminal's input set to hand over bytes at once and not
// echo them; the input mode is restored before it returns. When keys typed
// ahead are waiting, it does not ask: reading the answer would take them.
bool AskCursorPosition(int& row, int& column) {
  FileHandle opened;
  const int fd = AnswerDescriptor(opened);
  if (fd < 0) return false;
  bool answered = false;
  // Only the foreground job may change the mode and read: a background job
  // would be stopped for it.
  if (SysTcgetpgrp(fd) == getpgrp()) {
    if (EnterKeyMode(fd, 0, TCSANOW) && !InputWaiting(fd) && SysWrite(fd, "\x1b[6n", 4) == 4) {
      std::string bytes;
      const long long deadline = NowMilliseconds() + kAnswerMilliseconds;
      while (!answered && bytes.size() < 256) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0) break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = SysPoll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[64];
        const ssize_t n = SysRead(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        answered = ParseCursorReport(bytes, row, column);
      }
    }
    if (input_mode_changed != 0) LeaveKeyMode();
  }
  return answered;
}

}  // namespace

std::string LocaleCodeset() {
  const char* current = SysSetlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  // A locale that cannot be had (not installed) draws in ASCII.
  std::string codeset = "ANSI_X3.4-1968";
  if (SysSetlocale(LC_CTYPE, "") != nullptr) {
    const char* name = nl_langinfo(CODESET);
    if (name != nullptr && name[0] != '\0') codeset = name;
  }
  SysSetlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

GlyphTable MakeGlyphTable(std::string_view codeset) {
  const iconv_t converter = SysIconvOpen(std::string(codeset).c_str(), "UTF-8");
  // (iconv_t)-1: no such set, or no converter to be had: the look-alikes.
  if (reinterpret_cast<std::intptr_t>(converter) == -1) {
    return MakeGlyphTableWith(codeset, CharacterConversion());
  }
  // Closed however the table's making ends (it allocates).
  const std::unique_ptr<void, ConverterCloser> owned(converter);
  return MakeGlyphTableWith(
      codeset, [converter](const std::string& utf8) { return Convert(converter, utf8); });
}

std::string FlushTerminal(TerminalWriter& writer) {
  std::string reason = WriteStandardOutput(writer.state().pending);
  writer.state().pending.clear();
  return reason;
}

std::string WriteStandardOutput(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = SysWrite(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0) return errno == EPIPE ? std::string() : std::string(std::strerror(errno));
    // A write of nothing: the device takes no more (as a full one).
    if (n == 0) return std::strerror(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return std::string();
}

void WriteStandardError(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = SysWrite(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool StandardOutputIsTerminal() { return SysIsatty(STDOUT_FILENO) == 1; }

int TerminalColumns() {
  int columns = 80;
  int rows = 25;
  TerminalSize(columns, rows);
  return columns;
}

TerminalStart StartTerminal() {
  SetSignalCleanup(CleanupSlot::kTerminal, CleanUpTerminalAfterSignal);
  cleanup_armed = 1;
  TerminalStart start;
  TerminalSize(start.columns, start.rows);
  start.cursor_row = start.rows;
  start.cursor_column = 1;
  int row = 0;
  int column = 0;
  if (AskCursorPosition(row, column)) {
    start.cursor_row = std::min(row, start.rows);
    start.cursor_column = std::min(column, start.columns);
    start.cursor_reported = true;
  }
  return start;
}

void EndTerminal() { cleanup_armed = 0; }

void WaitForKeyIfInteractive(const char* prompt) {
  if (SysIsatty(STDIN_FILENO) == 0 || SysIsatty(STDOUT_FILENO) == 0) return;
  (void)!SysWrite(STDOUT_FILENO, prompt, std::strlen(prompt));
  SetSignalCleanup(CleanupSlot::kTerminal, CleanUpTerminalAfterSignal);
  if (EnterKeyMode(STDIN_FILENO, 1, TCSAFLUSH)) {
    char key = 0;
    (void)!SysRead(STDIN_FILENO, &key, 1);
  }
  if (input_mode_changed != 0) LeaveKeyMode();
  (void)!SysWrite(STDOUT_FILENO, "\r\n", 2);
}

void CleanUpTerminalAfterSignal() {
  // Direct calls: a signal handler must not go through the table's hook.
  if (input_mode_changed != 0) tcsetattr(input_mode_fd, TCSANOW, &saved_input_mode);
  if (cleanup_armed == 0) return;
  (void)!write(STDOUT_FILENO, kSignalRestore, sizeof(kSignalRestore) - 1);
}

}  // namespace kelvrn::platform
