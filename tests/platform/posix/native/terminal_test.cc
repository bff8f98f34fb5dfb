// The terminal: the glyph forms of code page 437, the colour sequences, the
// writer's bytes for drawing steps, and the built program on a real
// terminal: on a pseudo-terminal of its own (no answer to the cursor
// report, a termination signal mid-start) and inside tmux, where what a
// person sees is read back from the pane.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal_internal.h"
#include "services/console.h"
#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

using kelvrn::testing::HostDirectory;
using kelvrn::testing::TempDir;
using kelvrn::testing::Upper;
namespace screen = kelvrn::testing::screen;

std::string Utf8Of(const char* text) { return text; }

// ---------------------------------------------------------------------------
// Glyph forms and colours.

// The UTF-8 form of a character of the Basic Multilingual Plane.
std::string Utf8Form(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Glyphs, CodePage437Characters) {
  const GlyphTable utf8 = MakeGlyphTable("UTF-8");
  EXPECT_EQ(utf8[0x00], " ");
  EXPECT_EQ(utf8[0x01], "\xE2\x98\xBA");  // U+263A
  EXPECT_EQ(utf8[0x1B], "\xE2\x86\x90");  // U+2190
  EXPECT_EQ(utf8[0x7F], "\xE2\x8C\x82");  // U+2302
  EXPECT_EQ(utf8[0xC4], "\xE2\x94\x80");  // U+2500
  EXPECT_EQ(utf8[0xFF], "\xC2\xA0");      // U+00A0
  // The printable half against the C library's own code page 437.
  iconv_t to_utf32 = iconv_open("UTF-32LE", "IBM437");
  // (iconv_t)-1: no such converter.
  if (reinterpret_cast<std::intptr_t>(to_utf32) == -1)
    GTEST_SKIP() << "no IBM437 converter in the C library (Debian: libc6 ships it)";
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;  // a glyph on the screen, DEL to the converter
    char in = static_cast<char>(b);
    char out[4] = {};
    char* in_pointer = &in;
    char* out_pointer = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof(out);
    ASSERT_NE(iconv(to_utf32, &in_pointer, &in_left, &out_pointer, &out_left),
              static_cast<std::size_t>(-1));
    char32_t expected = 0;
    for (int i = 3; i >= 0; --i) expected = expected << 8 | static_cast<unsigned char>(out[i]);
    EXPECT_EQ(utf8[static_cast<std::size_t>(b)], Utf8Form(expected)) << b;
  }
  iconv_close(to_utf32);
}

TEST(Glyphs, NoFormHoldsAControlByte) {
  for (const char* codeset :
       {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "CP1252", "no such set"}) {
    const GlyphTable table = MakeGlyphTable(codeset);
    for (std::size_t b = 0; b < 256; ++b) {
      const std::string& form = table[b];
      ASSERT_FALSE(form.empty()) << codeset << " " << b;
      for (const char c : form) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << codeset << " " << b;
      }
      if (form.size() == 1) {
        const auto byte = static_cast<unsigned char>(form[0]);
        EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << codeset << " " << b;
      }
    }
  }
}

TEST(Glyphs, FormsByCharacterSet) {
  struct Case {
    const char* codeset;
    unsigned char byte;
    std::string form;
  };
  const Case cases[] = {
      {"UTF-8", 0xD6, Utf8Of("\u2553")},  // the banner's corner
      {"utf8", 0xC4, Utf8Of("\u2500")},
      {"UTF-8", 0x1B, Utf8Of("\u2190")},  // ESC is an arrow
      {"UTF-8", 0x07, Utf8Of("\u2022")},
      {"UTF-8", 0x00, " "},
      {"UTF-8", 0x41, "A"},
      {"ANSI_X3.4-1968", 0xC4, "-"},
      {"ANSI_X3.4-1968", 0xBA, "|"},
      {"ANSI_X3.4-1968", 0xD6, "+"},
      {"ANSI_X3.4-1968", 0x82, "e"},
      {"ANSI_X3.4-1968", 0x1B, "<"},
      {"ANSI_X3.4-1968", 0x01, "?"},
      {"ISO-8859-1", 0x82, "\xE9"},  // e-acute
      {"ISO-8859-1", 0xE1, "\xDF"},  // sharp s
      {"ISO-8859-1", 0xC4, "-"},     // no box drawing in the set
      {"KOI8-R", 0xCD, "\xA0"},      // double horizontal line
      {"KOI8-R", 0xC4, "-"},         // 80h in the set: refused
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeGlyphTable(c.codeset)[c.byte], c.form) << c.codeset << " " << int{c.byte};
  }
}

TEST(Colours, AttributeSequences) {
  struct Case {
    unsigned char attribute;
    const char* sequence;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black, never the terminal's own colours
      {0x8B, "\x1b[0;96;40;5m"},  // blinking light cyan on black
      {0x1E, "\x1b[0;93;44m"},    // yellow on blue
      {0x41, "\x1b[0;34;41m"},    // blue on red
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x0C, "\x1b[0;91;40m"},    // light red
      {0x63, "\x1b[0;36;43m"},    // cyan on brown
      {0x5D, "\x1b[0;95;45m"},    // light magenta on magenta
      {0x02, "\x1b[0;32;40m"},    // green
      {0x87, "\x1b[0;37;40;5m"},  // blinking light grey is not attribute 07
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSequence(c.attribute), c.sequence) << int{c.attribute};
  }
}

// ---------------------------------------------------------------------------
// The writer's bytes.

TerminalWriter Utf8Writer() {
  TerminalWriter writer(std::make_unique<TerminalWriter::State>());
  writer.state().glyphs = MakeGlyphTable("UTF-8");
  return writer;
}

TEST(Writer, StepsAndTheirBytes) {
  TerminalWriter writer = Utf8Writer();
  EXPECT_EQ(writer.state().attribute, kAttributeNotSelected);
  struct Step {
    const char* what;
    void (*act)(TerminalWriter&);
    std::string bytes;
  };
  const Step steps[] = {
      {"glyphs where the cursor is not known",
       [](TerminalWriter& w) { DrawGlyphs(w, 1, 1, 0x8B, "AB"); }, "\x1b[1;1H\x1b[0;96;40;5mAB"},
      {"glyphs that go on from there", [](TerminalWriter& w) { DrawGlyphs(w, 1, 3, 0x8B, "\xC4"); },
       Utf8Of("\u2500")},
      {"the first scroll selects rows 1 to 24, in the attribute of its blank row",
       [](TerminalWriter& w) { ScrollViewport(w, 0x07); },
       "\x1b[0;37;40m\x1b[1;24r\x1b[24;1H\x1b"
       "D"},
      {"the next scroll", [](TerminalWriter& w) { ScrollViewport(w, 0x07); },
       "\x1b"
       "D"},
      {"the screen cleared", [](TerminalWriter& w) { ClearRows(w, 25, 0x8B); },
       "\x1b[0;96;40;5m\x1b[2J"},
      {"the viewport cleared", [](TerminalWriter& w) { ClearRows(w, 24, 0x07); },
       "\x1b[0;37;40m\x1b[24;80H\x1b[1J"},
      {"the bell", [](TerminalWriter& w) { RingBell(w); }, "\a"},
      {"glyphs up to the last column", [](TerminalWriter& w) { DrawGlyphs(w, 2, 79, 0x07, "xy"); },
       "\x1b[2;79Hxy"},
      {"then the cursor is placed anew", [](TerminalWriter& w) { DrawGlyphs(w, 3, 1, 0x07, "z"); },
       "\x1b[3;1Hz"},
      {"the cursor where it is already", [](TerminalWriter& w) { PlaceCursor(w, 3, 2); }, ""},
      {"the end of the run: the colours stay light grey on black",
       [](TerminalWriter& w) { RestoreTerminal(w, 12, 1, 0x07); }, "\x1b[r\x1b[12;1H\x1b[?25h"},
      {"a scroll after the end selects the rows again",
       [](TerminalWriter& w) { ScrollViewport(w, 0x07); },
       "\x1b[1;24r\x1b[24;1H\x1b"
       "D"},
  };
  for (const Step& step : steps) {
    writer.state().pending.clear();
    step.act(writer);
    EXPECT_EQ(writer.state().pending, step.bytes) << step.what;
  }
}

// The terminal draws in whatever an earlier program left selected: the
// first step of a writer selects its attribute, 07h included, before it
// draws, scrolls or clears (erasing takes the selected background), and so
// does the end of a run that drew nothing.
TEST(Writer, TheFirstStepSelectsItsAttribute) {
  const char kGrey[] = "\x1b[0;37;40m";
  struct First {
    const char* what;
    void (*act)(TerminalWriter&);
    std::string bytes;
  };
  const First firsts[] = {
      {"glyphs", [](TerminalWriter& w) { DrawGlyphs(w, 1, 1, 0x07, "A"); },
       std::string("\x1b[1;1H") + kGrey + "A"},
      {"a scroll", [](TerminalWriter& w) { ScrollViewport(w, 0x07); },
       std::string(kGrey) + "\x1b[1;24r\x1b[24;1H\x1b" + "D"},
      {"the viewport of one row scrolled",
       [](TerminalWriter& w) {
         w.state().rows = 2;
         ScrollViewport(w, 0x07);
       },
       std::string(kGrey) + "\x1b[1;1H\x1b[2K"},
      {"the screen cleared", [](TerminalWriter& w) { ClearRows(w, 25, 0x07); },
       std::string(kGrey) + "\x1b[2J"},
      {"the end of a run that drew nothing",
       [](TerminalWriter& w) { RestoreTerminal(w, 3, 4, 0x07); },
       std::string(kGrey) + "\x1b[r\x1b[3;4H\x1b[?25h"},
  };
  for (const First& first : firsts) {
    TerminalWriter writer = Utf8Writer();
    first.act(writer);
    EXPECT_EQ(writer.state().pending, first.bytes) << first.what;
    EXPECT_EQ(writer.state().attribute, 0x07) << first.what;
  }
  // Once selected, 07h is not selected again; another attribute is, and the
  // end of the run leaves the console's attribute selected.
  TerminalWriter writer = Utf8Writer();
  DrawGlyphs(writer, 1, 1, 0x07, "A");
  writer.state().pending.clear();
  DrawGlyphs(writer, 1, 2, 0x07, "B");
  EXPECT_EQ(writer.state().pending, "B");
  DrawGlyphs(writer, 1, 3, 0x8B, "C");
  RestoreTerminal(writer, 2, 1, 0x07);
  EXPECT_EQ(writer.state().pending,
            "B\x1b[0;96;40;5mC" + std::string(kGrey) + "\x1b[r\x1b[2;1H\x1b[?25h");
}

TEST(Writer, NoByteOfATextReachesTheTerminalRaw) {
  TerminalWriter writer = Utf8Writer();
  writer.state().columns = 256;
  writer.state().cursor_row = 1;
  writer.state().cursor_column = 1;
  // A caller's name that tries to clear the screen and change colours.
  DrawGlyphs(writer, 1, 1, 0x07, "\x1b[2J\x1b[31mX\r\n\a");
  // The writer's own sequence selects light grey on black first.
  EXPECT_EQ(writer.state().pending,
            "\x1b[0;37;40m" + Utf8Of("\u2190[2J\u2190[31mX\u266A\u25D9\u2022"));

  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1"}) {
    writer.state().glyphs = MakeGlyphTable(codeset);
    writer.state().pending.clear();
    writer.state().cursor_row = 1;
    writer.state().cursor_column = 1;
    DrawGlyphs(writer, 1, 1, 0x07, every_byte);
    for (const char c : writer.state().pending) {
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << codeset << " " << int{byte};
    }
  }
}

// ---------------------------------------------------------------------------
// The built program on a pseudo-terminal of its own.

// The program started with a new pseudo-terminal (80 x 25 unless told; 0
// columns for one that does not know its size) as its controlling terminal
// and its three standard streams; the test holds the other side. The
// terminal passes the program's bytes on unchanged (no CR before LF).
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& environment,
                      const std::vector<std::string>& arguments = {}, int columns = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    const std::string name = ptsname(master_);
    slave_ = open(name.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = columns > 0 ? 25 : 0;
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(slave_, TIOCSWINSZ, &size);
    termios mode{};
    tcgetattr(slave_, &mode);
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
    tcsetattr(slave_, TCSANOW, &mode);
    std::vector<char*> argv = {const_cast<char*>(kelvrn::testing::ProgramPath())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int terminal = open(name.c_str(), O_RDWR);  // becomes the controlling terminal
      dup2(terminal, 0);
      dup2(terminal, 1);
      dup2(terminal, 2);
      if (terminal > 2) close(terminal);
      close(master_);
      close(slave_);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  ~PtyProgram() {
    if (pid_ > 0 && !finished_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads the program's output until it holds `needle` (true) or a few
  // seconds pass (false).
  bool ReadUntil(const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadSome(100);
    }
    return true;
  }

  // Waits for the program to end and reads what it left; the wait status.
  int Finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    finished_ = true;
    while (ReadSome(50)) {
    }
    return status;
  }

  void Signal(int signal_number) const { kill(pid_, signal_number); }
  const std::string& output() const { return output_; }
  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }

 private:
  bool ReadSome(int milliseconds) {
    pollfd wait{master_, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(master_, chunk, sizeof(chunk));
    if (n <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool finished_ = false;
  std::string output_;
};

const char kCursorQuery[] = "\x1b[6n";

TEST(OnAPseudoTerminal, NoAnswerToTheCursorReportMeansTheLastRow) {
  PtyProgram program({"LANG=C.UTF-8"});  // no home path: the failure screen for code 1
  ASSERT_TRUE(program.ReadUntil(kCursorQuery));
  // Nobody answers.
  const int status = program.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string& output = program.output();
  const std::size_t banner = output.find(Utf8Of("\u2553"));
  ASSERT_NE(banner, std::string::npos) << output;
  // Rows 1 to 24 scroll once, the row they bring in blank in light grey on
  // black (selected before the scroll, whatever the terminal had), and the
  // banner starts on row 24.
  const std::string before_banner = output.substr(0, banner);
  EXPECT_NE(before_banner.find("\x1b[0;37;40m\x1b[1;24r\x1b[24;1H\x1b"
                               "D"),
            std::string::npos)
      << before_banner;
  // The failure screen cleared in blinking light cyan on black; its end
  // leaves light grey on black selected: no SGR after the last 07h.
  const std::size_t clear = output.find("\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(output.substr(clear - 12, 12), "\x1b[0;96;40;5m");
  const std::size_t last_grey = output.rfind("\x1b[0;37;40m");
  ASSERT_NE(last_grey, std::string::npos);
  EXPECT_GT(last_grey, clear);
  for (std::size_t at = output.find("\x1b[", last_grey + 1); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) != 0 ||
                                   output[end] == ';' || output[end] == '?')) {
      ++end;
    }
    EXPECT_NE(output.substr(end, 1), "m")
        << "colours selected after the end: " << output.substr(at);
  }
  const termios mode = program.Mode();
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
  EXPECT_NE(output.rfind("\x1b[r"), std::string::npos);
  EXPECT_GT(output.rfind("\x1b[?25h"), output.rfind("\x1b[r"));
}

TEST(OnAPseudoTerminal, TerminationDuringTheCursorReportLeavesTheTerminalUsable) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    // The signal must come within the program's short wait for the answer;
    // on a busy machine the test may be too late, and the run then ends on
    // its own, so it is tried a few times.
    bool signalled = false;
    for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
      PtyProgram program({"LANG=C.UTF-8"});
      ASSERT_TRUE(program.ReadUntil(kCursorQuery));
      // The program waits for the answer with echo and line editing off.
      program.Signal(signal_number);
      const int status = program.Finish();
      if (!WIFSIGNALED(status)) continue;
      signalled = true;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      const termios mode = program.Mode();
      EXPECT_NE(mode.c_lflag & ICANON, 0u) << signal_number;
      EXPECT_NE(mode.c_lflag & ECHO, 0u) << signal_number;
      const std::string after = program.output().substr(program.output().find(kCursorQuery) + 4);
      EXPECT_NE(after.find("\x1b[0m"), std::string::npos) << signal_number;
      EXPECT_NE(after.find("\x1b[r"), std::string::npos) << signal_number;
      EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << signal_number;
    }
    EXPECT_TRUE(signalled) << "the signal never came within the wait for the answer";
  }
}

// ---------------------------------------------------------------------------
// The built program inside tmux.

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
  pclose(pipe);
  return output;
}

bool TmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A detached 80 x 25 pane on a tmux server of its own (its socket in a
// scratch dir), running a shell script; the server goes with the object.
// tmux and the pane run in the C.UTF-8 locale whatever the test's is.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& script, int columns = 80) {
    kelvrn::testing::WriteBytes(dir_.File("tmux.conf"),
                                "set -g status off\nset -g default-shell /bin/sh\n");
    // The pane's title, set after the script, tells that tmux has taken in
    // all of its output; it changes nothing on the screen.
    const std::string command = script + "; printf '\\033]2;finished\\033\\\\'; exec sleep 600";
    Tmux("new-session -d -x " + std::to_string(columns) + " -y 25 -s kelvrn " + Quoted(command));
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  ~TmuxPane() { Tmux("kill-server"); }

  // Waits until the script has ended.
  bool Finished() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Format("#{pane_title}") != "finished") {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Waits until a row of the pane holds `text`.
  bool Shows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Tmux("capture-pane -p -t kelvrn").find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The 25 rows as a person sees them (trailing blanks dropped).
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const std::string capture = Tmux("capture-pane -p -t kelvrn");
    std::size_t start = 0;
    while (start < capture.size()) {
      const std::size_t end = capture.find('\n', start);
      rows.push_back(capture.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    rows.resize(25);
    return rows;
  }

  std::string Styled() { return Tmux("capture-pane -p -e -t kelvrn"); }

  // Types the keys into the pane, then Enter.
  void Type(const std::string& keys) { Tmux("send-keys -t kelvrn " + Quoted(keys) + " Enter"); }

  // A tmux format of the pane, e.g. "#{cursor_y}".
  std::string Format(const std::string& format) {
    std::string value = Tmux("display-message -p -t kelvrn " + Quoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

 private:
  std::string Tmux(const std::string& arguments) {
    // The server's socket lies in the scratch dir, so it goes with it.
    return Shell("env -u TMUX LC_ALL=C.UTF-8 tmux -u -S " + Quoted(socket_dir_.File("socket")) +
                 " -f " + Quoted(dir_.File("tmux.conf")) + " " + arguments + " 2>/dev/null");
  }

  TempDir dir_;
  // The server's socket, in a directory short enough for a socket's name
  // whatever TMPDIR is.
  TempDir socket_dir_{kelvrn::testing::ShortScratchParent()};
};

// A host directory: JOHN SMITH online, WF 1, no user records, no hand-off
// file yet.
const kelvrn::testing::HostLayout kHost = {
    .caller_file = "1 JOHN SMITH A B C D 12 34 E\r\n",
    .configuration = "WF 1\r\n",
    .user_control_file = "",
    .hand_off_file = kelvrn::testing::kNoFile,
};

std::string ProgramOn(const HostDirectory& host) {
  return "env TERM=xterm-256color LC_ALL=C.UTF-8 " + Quoted(kelvrn::testing::ProgramPath()) + " " +
         Quoted(host.home());
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A printed line as the 80-column pane shows it: wrapped every 80 columns,
// the trailing blanks of each row left out (as capture-pane gives them).
void AddWrapped(std::vector<std::string>& rows, const std::string& line) {
  for (std::size_t at = 0; at == 0 || at < line.size(); at += 80) {
    std::string row = line.substr(at, 80);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
}

// A text as a row of the pane shows it: its trailing blanks left out.
std::string RowOf(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A label, then a value printed as one item: the value starts a row of its
// own when it does not fit in the columns left after the label.
void AddReportLine(std::vector<std::string>& rows, const std::string& label,
                   const std::string& value) {
  if (label.size() + value.size() <= 80) {
    AddWrapped(rows, label + value);
    return;
  }
  AddWrapped(rows, label);
  AddWrapped(rows, value);
}

// The rows of the report as they show: eleven when the home path is short,
// more when its lines wrap (a long TMPDIR makes a long home path).
std::vector<std::string> ReportRows(const std::string& home) {
  std::vector<std::string> rows = {
      Utf8Of("\u2553") + Repeated(Utf8Of("\u2500"), 60) + Utf8Of("\u2556"),
      Utf8Of("\u2551") + " KELVARN? v4.0A - by Orval Quintersmith - Tarnwick Dale BBS " +
          Utf8Of("\u2551"),
      Utf8Of("\u2559") + Repeated(Utf8Of("\u2500"), 60) + Utf8Of("\u255C")};
  AddReportLine(rows, screen::kHomePathLabel, home);
  AddReportLine(rows, screen::kCallerLabel, "JOHN SMITH");
  AddReportLine(rows, screen::kLanPathLabel, "");
  AddReportLine(rows, screen::kRecordNumberLabel, " 0 ");
  AddReportLine(rows, screen::kPreviousCallerLabel, screen::kNobody);
  rows.emplace_back("");
  AddWrapped(rows, screen::kOutputLabel + home + "\\kelvrn.dat");
  rows.emplace_back("");
  return rows;
}

// The scroll region is the whole screen and the cursor shows.
void ExpectTerminalUsable(TmuxPane& pane) {
  EXPECT_EQ(pane.Format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
}

TEST(InTmux, ReportFromTheTopOfAClearedPane) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  const HostDirectory host(kHost);
  TmuxPane pane("printf '\\033[H\\033[2J'; " + ProgramOn(host));
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  const std::vector<std::string> report = ReportRows(Upper(host.home()));
  ASSERT_LE(report.size(), 24u) << "a scratch directory too long for one screen";
  for (std::size_t i = 0; i < report.size(); ++i) {
    EXPECT_EQ(rows[i], report[i]) << "row " << i + 1;
  }
  for (std::size_t i = report.size(); i < 25; ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
  // Column 1 of the row after the report.
  EXPECT_EQ(pane.Format("#{cursor_x} #{cursor_y}"), "0 " + std::to_string(report.size()));
  ExpectTerminalUsable(pane);
}

TEST(InTmux, ReportFromTheLastRowLeavesThatRowInPlace) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  const HostDirectory host(kHost);
  // 30 lines leave the cursor on row 25, which then shows BOTTOM.
  TmuxPane pane("seq 1 30; printf 'BOTTOM\\r'; " + ProgramOn(host));
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  // One scroll before the banner and one per report row moved rows 1 to
  // 24 up (twelve times for eleven rows); row 25 stayed.
  const std::vector<std::string> report = ReportRows(Upper(host.home()));
  ASSERT_LE(report.size(), 22u) << "a scratch directory too long for one screen";
  const std::size_t above = 23 - report.size();  // rows still showing the numbers
  for (std::size_t i = 0; i < above; ++i) {
    EXPECT_EQ(rows[i], std::to_string(8 + report.size() + i)) << "row " << i + 1;
  }
  for (std::size_t i = 0; i < report.size(); ++i) {
    EXPECT_EQ(rows[above + i], report[i]) << "row " << above + i + 1;
  }
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "BOTTOM");
  EXPECT_EQ(pane.Format("#{cursor_x} #{cursor_y}"), "0 23");  // column 1 of row 24
  ExpectTerminalUsable(pane);
}

TEST(InTmux, ShellOutputAfterTheRunScrollsTheWholeScreen) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  const HostDirectory host(kHost);
  TmuxPane pane("seq 1 30; printf 'BOTTOM\\r'; " + ProgramOn(host) + "; seq 1 40");
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[22], "39");
  EXPECT_EQ(rows[23], "40");
  EXPECT_EQ(rows[24], "");  // BOTTOM scrolled away with the rest
  EXPECT_EQ(pane.Format("#{cursor_x} #{cursor_y}"), "0 24");
  ExpectTerminalUsable(pane);
}

TEST(InTmux, KeysTypedAheadStayForTheShell) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  const HostDirectory host(kHost);
  // Keys typed while the command before is still running belong to what
  // comes after the program: the cursor query must not read them away. The
  // script waits for a mark that the test makes once the terminal has
  // echoed the keys, so they are in its input before the program starts.
  const std::string mark = kelvrn::testing::JoinPath(host.root(), "typed");
  TmuxPane pane("while [ ! -e " + Quoted(mark) + " ]; do sleep 0.02; done; " + ProgramOn(host) +
                "; read line; echo \"got:$line\"");
  pane.Type("TYPEAHEAD");
  ASSERT_TRUE(pane.Shows("TYPEAHEAD"));
  kelvrn::testing::WriteBytes(mark, "");
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "got:TYPEAHEAD"), rows.end());
  ExpectTerminalUsable(pane);
}

TEST(InTmux, CursorLeftFromAFullLineGoesToTheLastColumn) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  const HostDirectory host(kHost);
  // The caller name fills the 80 columns of a row of its own, then 1Dh and
  // a Z: the cursor goes from the full line's column 81 to column 80, so
  // the Z takes the place of the last B.
  const std::string first(40, 'A');
  const std::string last = std::string(39, 'B') + "\x1D" + "Z";
  kelvrn::testing::WriteBytes(host.File("gtuser.bbs"),
                              "1 " + first + " " + last + " A B C D 12 34 E\r\n");
  TmuxPane pane("printf '\\033[H\\033[2J'; " + ProgramOn(host));
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  // The caller's label row, wherever a long home path has put it.
  const auto label = std::find(rows.begin(), rows.end(), RowOf(screen::kCallerLabel));
  ASSERT_LT(label + 2, rows.end());
  EXPECT_EQ(label[1], first + " " + std::string(38, 'B') + "Z");
  EXPECT_EQ(label[2], RowOf(screen::kLanPathLabel));
  ExpectTerminalUsable(pane);
}

// A cell of `capture-pane -e` output with the colours tmux gives it.
struct StyledCell {
  std::string glyph;
  int foreground = -1;  // SGR number, -1 for the terminal's own
  int background = -1;
  bool blink = false;
  // The other SGR modes in force, bit n for SGR n: 1 bold, 2 faint, 3
  // italic, 4 underline, 7 reverse video, 8 hidden, 9 crossed out.
  unsigned modes = 0;
};

// Light grey on black (37 on 40), nothing else: attribute 07h.
bool IsAttribute07(const StyledCell& cell) {
  return cell.foreground == 37 && cell.background == 40 && !cell.blink && cell.modes == 0;
}

std::vector<std::vector<StyledCell>> ParseStyled(const std::string& capture) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell pen;
  std::size_t i = 0;
  while (i < capture.size()) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else if (byte == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !std::isalpha(static_cast<unsigned char>(capture[end]))) ++end;
      std::vector<int> numbers;
      std::string parameters = capture.substr(i + 2, end - i - 2);
      std::size_t start = 0;
      do {
        const std::size_t semicolon = parameters.find(';', start);
        const std::string part = parameters.substr(start, semicolon - start);
        numbers.push_back(part.empty() ? 0 : std::stoi(part));
        start = semicolon == std::string::npos ? std::string::npos : semicolon + 1;
      } while (start != std::string::npos);
      if (end < capture.size() && capture[end] == 'm') {
        for (std::size_t n = 0; n < numbers.size(); ++n) {
          const int p = numbers[n];
          if (p == 0) pen = StyledCell{};
          if (p == 5) pen.blink = true;
          if (p == 25) pen.blink = false;
          if (p >= 1 && p <= 9 && p != 5 && p != 6) pen.modes |= 1u << p;
          if (p == 22) pen.modes &= ~((1u << 1) | (1u << 2));
          if (p >= 23 && p <= 29 && p != 25 && p != 26) pen.modes &= ~(1u << (p - 20));
          if (p == 21) pen.modes |= 1u << 4;  // double underline
          if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) pen.foreground = p;
          if (p == 39) pen.foreground = -1;
          if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) pen.background = p;
          if (p == 49) pen.background = -1;
          if (p == 38 || p == 48) {  // 256 colours or direct colour
            const int value = n + 2 < numbers.size() ? 1000 + numbers[n + 2] : 1000;
            (p == 38 ? pen.foreground : pen.background) = value;
            n += n + 1 < numbers.size() && numbers[n + 1] == 2 ? 4 : 2;
          }
        }
      }
      i = end + 1;
    } else {
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      StyledCell cell = pen;
      cell.glyph = capture.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

TEST(InTmux, FailureScreenColoursAndRows) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  // An empty environment and no command line: no home path (code 1). The
  // banner printed before it is cleared away. The pane was left in red
  // reverse video, which none of the screen's colours keeps.
  TmuxPane pane("seq 1 30; printf '\\033[7;41m'; env -i TERM=xterm-256color LANG=C.UTF-8 " +
                Quoted(kelvrn::testing::ProgramPath()));
  ASSERT_TRUE(pane.Finished());
  const std::vector<std::string> rows = pane.Rows();
  const std::vector<std::string> expected = {
      screen::kFailureHeading, "", screen::kNoHomePath, screen::kNotSetAnywhere,
      screen::kFailureClosing,
  };
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_EQ(rows[i], i < 5 ? expected[i] : "") << "row " << i + 1;
  }
  EXPECT_EQ(pane.Format("#{cursor_x} #{cursor_y}"), "0 5");
  ExpectTerminalUsable(pane);

  const std::vector<std::vector<StyledCell>> styled = ParseStyled(pane.Styled());
  ASSERT_GE(styled.size(), 5u);
  ASSERT_EQ(styled[0].size(), 44u);
  for (const StyledCell& cell : styled[0]) {
    EXPECT_TRUE(cell.blink);
    EXPECT_EQ(cell.foreground, 96);  // light cyan
    EXPECT_EQ(cell.background, 40);  // black
    EXPECT_EQ(cell.modes, 0u);
  }
  for (const std::size_t row : {2u, 3u, 4u}) {
    ASSERT_FALSE(styled[row].empty());
    for (const StyledCell& cell : styled[row]) {
      EXPECT_FALSE(cell.blink) << "row " << row + 1;
      EXPECT_EQ(cell.foreground, 37) << "row " << row + 1;  // light grey
      EXPECT_EQ(cell.background, 40) << "row " << row + 1;  // on black
      EXPECT_EQ(cell.modes, 0u) << "row " << row + 1;
    }
  }
}

// The colour states that an earlier program may leave a terminal in:
// printf arguments, and what they are.
struct LeftColours {
  const char* printf_argument;
  const char* what;
};
constexpr LeftColours kLeftColours[] = {
    {"\\033[41m", "red background"},
    {"\\033[5;93m", "blinking yellow"},
    {"\\033[7m", "reverse video"},
    {"\\033[30;40m", "black on black"},
    {"\\033[1;3;4;9;38;5;196;48;2;0;0;255m", "bold italic underlined crossed out, 256 colours"},
};

// Attribute 7 at start, whatever the pane was left in: every cell of the
// report is light grey on black and nothing else, and what the shell writes
// after the run is too ("The screen colours are left as they are": the
// run's attribute at its end is 07h).
TEST(InTmux, TheReportIsLightGreyOnBlackWhateverThePaneWasLeftIn) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  for (const LeftColours& left : kLeftColours) {
    SCOPED_TRACE(left.what);
    const HostDirectory host(kHost);
    TmuxPane pane("printf '\\033[H\\033[2J'; printf '" + std::string(left.printf_argument) + "'; " +
                  ProgramOn(host) + "; printf AFTER");
    ASSERT_TRUE(pane.Finished());
    const std::vector<std::string> report = ReportRows(Upper(host.home()));
    ASSERT_LE(report.size(), 24u) << "a scratch directory too long for one screen";
    const std::vector<std::string> rows = pane.Rows();
    for (std::size_t i = 0; i < report.size(); ++i) {
      EXPECT_EQ(rows[i], report[i]) << "row " << i + 1;
    }
    EXPECT_EQ(rows[report.size()], "AFTER");
    const std::vector<std::vector<StyledCell>> styled = ParseStyled(pane.Styled());
    ASSERT_GT(styled.size(), report.size());
    for (std::size_t i = 0; i <= report.size(); ++i) {
      for (std::size_t c = 0; c < styled[i].size(); ++c) {
        const StyledCell& cell = styled[i][c];
        EXPECT_TRUE(IsAttribute07(cell))
            << "row " << i + 1 << ", column " << c + 1 << ": " << cell.foreground << " on "
            << cell.background << (cell.blink ? ", blinking" : "") << ", modes " << cell.modes;
      }
    }
    // The report's rows hold every cell they print (a value's trailing
    // blank aside, capture-pane leaves out trailing blanks).
    EXPECT_EQ(styled[0].size(), 62u);
    EXPECT_EQ(styled[report.size()].size(), 5u);
  }
}

// The screen of the console model for the report's statements on a display
// `width` columns wide, printed from row 1, column 1, its rows as tmux shows
// them: in UTF-8, the trailing blanks left out.
std::vector<std::string> ModelReportRows(int width, const std::string& home,
                                         const std::string& caller) {
  const std::vector<std::vector<std::string>> statements = {
      {"\xD6" + std::string(60, '\xC4') + "\xB7"},
      {"\xBA KELVARN? v4.0A - by Orval Quintersmith - Tarnwick Dale BBS \xBA"},
      {"\xD3" + std::string(60, '\xC4') + "\xBD"},
      {" The GTPATH is ................ : ", home},
      {" The Caller online is ......... : ", caller},
      {" The LANPATH is ............... : ", ""},
      {" The Caller's RECORD NUMBER is  :", " 0 "},
      {" The Previous caller online was : ", "Mr. Nobody..."},
      {""},
      {" Output is to ................. : " + home + "\\kelvrn.dat"},
      {""},
  };
  kelvrn::ConsoleState model;
  kelvrn::BeginConsole(model, width, 25, 1, 1, kelvrn::ConsoleOutput::kDisplay);
  for (const std::vector<std::string>& items : statements) {
    for (const std::string& item : items) kelvrn::PutConsoleItem(model, item);
    kelvrn::PutConsoleLineEnd(model);
  }
  const GlyphTable glyphs = MakeGlyphTable("UTF-8");
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string cells;
    for (int column = 1; column <= width; ++column) {
      cells += static_cast<char>(
          model.cells[static_cast<std::size_t>((row - 1) * width + column - 1)].glyph);
    }
    cells.erase(cells.find_last_not_of(' ') + 1);
    std::string shown;
    for (const char byte : cells) shown += glyphs[static_cast<unsigned char>(byte)];
    rows.push_back(shown);
  }
  return rows;
}

// 09h on displays of 80, 100 and 132 columns: blanks up to the next tab stop,
// on past the row's end when W is not a multiple of 8, so that the Z after
// the tab lands in column 9 of the next row there; on 80 columns the tab
// fills the row up to its end and the Z starts the next row. The pane shows
// what the console model holds, cell for cell.
TEST(InTmux, TabsGoOnPastTheRowsEndAsTheConsoleModelSays) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
  struct Case {
    int width;
    int tab_column;     // where the caller name's tab is printed
    bool on_label_row;  // the name follows its label on one row
    int z_column;       // where the Z lands, on the row after the tab's
  };
  const Case cases[] = {
      {80, 73, false, 1},   // tab stop 81: the row full, no blank on the next
      {100, 97, false, 9},  // blanks 97 to 100, then 1 to 8
      {132, 131, true, 9},  // blanks 131 and 132, then 1 to 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << c.width);
    // The name from column 1 of a row of its own, or from column 35 after
    // its label.
    const int before_tab = c.tab_column - (c.on_label_row ? 35 : 1);
    const std::string first(40, 'A');
    const std::string last = std::string(static_cast<std::size_t>(before_tab - 41), 'B') + "\tZ";
    std::string caller = first;
    caller += ' ';
    caller += last;
    ASSERT_EQ(34 + caller.size() <= static_cast<std::size_t>(c.width), c.on_label_row);
    std::string caller_line = "1 ";
    caller_line += caller;
    caller_line += " A B C D 12 34 E\r\n";
    kelvrn::testing::HostLayout layout = kHost;
    layout.caller_file = caller_line;
    const HostDirectory host(layout);
    TmuxPane pane("printf '\\033[H\\033[2J'; " + ProgramOn(host), c.width);
    ASSERT_TRUE(pane.Finished());
    ASSERT_EQ(pane.Format("#{pane_width}"), std::to_string(c.width));
    const std::vector<std::string> rows = pane.Rows();
    const std::vector<std::string> model = ModelReportRows(c.width, Upper(host.home()), caller);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(rows[i], model[i]) << "row " << i + 1;
    // The rule itself: the row of the name ends with the name up to its
    // tab, the row after it holds the Z in its column, and the LAN path's
    // line comes next.
    const auto name_row = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.find(first) != std::string::npos;
    });
    ASSERT_LT(name_row + 2, rows.end());
    EXPECT_EQ(name_row->size(), static_cast<std::size_t>(c.tab_column - 1));
    EXPECT_EQ(name_row[1], std::string(static_cast<std::size_t>(c.z_column - 1), ' ') + "Z");
    EXPECT_EQ(name_row[2], " The LANPATH is ............... :");
  }
}

// ---------------------------------------------------------------------------
// The built program on a terminal that takes no escape sequences.

// The screen of a run on a dumb terminal `columns` wide, byte for byte.
std::string DumbTerminalScreen(const std::string& language,
                               const std::vector<std::string>& arguments, int columns) {
  PtyProgram program({"TERM=dumb", "LANG=" + language}, arguments, columns);
  const int status = program.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return program.output();
}

// The report as a dumb terminal `width` columns wide gets it: the lines of
// redirected output (a value that does not fit after its label starts a
// line of its own; nothing else breaks a line), the banner's glyphs in
// UTF-8. `caller` is the name as printed, `caller_shown` as drawn.
std::string DumbTerminalReport(const std::string& home, const std::string& caller,
                               const std::string& caller_shown, std::size_t width) {
  auto line = [&](const std::string& label, const std::string& value, const std::string& shown) {
    return label + (value.size() <= width - label.size() ? "" : "\r\n") + shown + "\r\n";
  };
  const std::vector<std::string> banner = ReportRows("");
  return banner[0] + "\r\n" + banner[1] + "\r\n" + banner[2] + "\r\n" +
         line(screen::kHomePathLabel, home, home) +
         line(screen::kCallerLabel, caller, caller_shown) + screen::kLanPathLabel + "\r\n" +
         screen::kRecordNumberLabel + " 0 \r\n" +
         line(screen::kPreviousCallerLabel, screen::kNobody, screen::kNobody) + "\r\n" +
         screen::kOutputLabel + home + "\\kelvrn.dat\r\n\r\n";
}

TEST(OnADumbTerminal, PlainLinesInTheTerminalsWidthAndCharacterSet) {
  const HostDirectory host(kHost);
  // A caller name of 27 bytes, with an escape byte: it fits after its
  // 34-column label on 80 columns but not on 60.
  const std::string first(21, 'J');
  kelvrn::testing::WriteBytes(host.File("gtuser.bbs"),
                              "1 " + first + " SM\x1bTH A B C D 12 34 E\r\n");
  const std::string home = Upper(host.home());
  const std::string caller = first + " SM\x1bTH";
  const std::string shown = first + " SM" + Utf8Of("\u2190") + "TH";
  // Each run starts without a hand-off file, so the previous caller stays
  // Mr. Nobody.
  EXPECT_EQ(DumbTerminalScreen("C.UTF-8", {host.home()}, 60),
            DumbTerminalReport(home, caller, shown, 60));
  std::filesystem::remove(host.File("kelvrn.dat"));
  // No size known: 80 columns.
  EXPECT_EQ(DumbTerminalScreen("C.UTF-8", {host.home()}, 0),
            DumbTerminalReport(home, caller, shown, 80));

  // An ASCII terminal gets the look-alikes.
  std::filesystem::remove(host.File("kelvrn.dat"));
  const std::string ascii = DumbTerminalScreen("C", {host.home()}, 80);
  EXPECT_EQ(ascii.substr(0, 128),  // two banner lines of 62 bytes and their line ends
            "+" + std::string(60, '-') + "+\r\n" +
                "| KELVARN? v4.0A - by Orval Quintersmith - Tarnwick Dale BBS |\r\n");
  EXPECT_NE(ascii.find(screen::kCallerLabel + first + " SM<TH\r\n"), std::string::npos);
}

TEST(OnADumbTerminal, FailureScreenWithoutClearingOrColours) {
  const std::string screen = DumbTerminalScreen("C.UTF-8", {}, 80);
  const std::vector<std::string> rows = ReportRows("");
  EXPECT_EQ(screen, rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n" +
                        kelvrn::testing::FailureScreenBytes(kelvrn::testing::NoHomePathLines()));
}

}  // namespace
}  // namespace kelvrn::platform
