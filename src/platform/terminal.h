// The terminal on standard output: its size and cursor at start, the code
// page 437 glyphs in the terminal's character set, and a writer that turns
// drawing steps (glyphs in a PC colour attribute, scrolling rows 1 to R-1,
// clearing, the bell, the cursor) into terminal sequences, collected in a
// buffer and written with as few write(2) calls as possible.
//
// No byte of a text ever reaches the terminal as it is: every code page 437
// byte is drawn through the glyph table, whose forms hold no control byte.
#ifndef KELVRN_PLATFORM_TERMINAL_H_
#define KELVRN_PLATFORM_TERMINAL_H_

#include <memory>
#include <string>
#include <string_view>

namespace kelvrn::platform {

// The writer of the display: it turns drawing steps into the terminal's
// output and collects it until FlushTerminal. What it knows of the terminal
// is the platform's own. Move-only.
class TerminalWriter {
 public:
  struct State;  // the platform's own

  // No writer yet, holding nothing: MakeTerminalWriter gives one. Only
  // moving to it and destroying it are allowed.
  TerminalWriter() noexcept;
  // A writer of the state given (the platform layer and its tests).
  explicit TerminalWriter(std::unique_ptr<State> state) noexcept;
  ~TerminalWriter();
  TerminalWriter(TerminalWriter&& other) noexcept;
  TerminalWriter& operator=(TerminalWriter&& other) noexcept;
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  State& state() { return *state_; }
  const State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

struct TerminalStart {
  int columns = 80;
  int rows = 25;
  int cursor_row = 25;  // the last row, column 1, when the terminal does not answer
  int cursor_column = 1;
  bool cursor_reported = false;
};

// A writer for the terminal as StartTerminal found it (its size, and its
// cursor when the terminal told where it is), each code page 437 byte drawn
// as its glyph in the character set of the user's locale. A default
// TerminalStart gives the writer of a terminal that takes no sequences.
TerminalWriter MakeTerminalWriter(const TerminalStart& start);

// Drops the bytes the writer has collected.
void DropTerminalBytes(TerminalWriter& writer);

// Glyphs side by side from (row, column) on, in the attribute; they end at
// column `columns` at the latest.
void DrawGlyphs(TerminalWriter& writer, int row, int column, unsigned char attribute,
                std::string_view cp437);

// Rows 2..rows-1 move up one; row rows-1 comes in blank in the attribute;
// the last row stays.
void ScrollViewport(TerminalWriter& writer, unsigned char attribute);

// Rows 1..last_row blank in the attribute.
void ClearRows(TerminalWriter& writer, int last_row, unsigned char attribute);

void RingBell(TerminalWriter& writer);

// The cursor to (row, column).
void PlaceCursor(TerminalWriter& writer, int row, int column);

// The end of the run: the colours stay the console's attribute at its end
// (light grey on black, 07h, after every run), selected on the terminal
// should nothing have selected them yet; the whole screen as scrolling
// region, the cursor visible at (row, column). On Windows the console's own
// attribute becomes that attribute, and its cursor shape is put back.
void RestoreTerminal(TerminalWriter& writer, int row, int column, unsigned char attribute);

// Writes the collected bytes to standard output (WriteStandardOutput); the
// bytes are gone either way.
std::string FlushTerminal(TerminalWriter& writer);

// Writes bytes to standard output as they are. Returns "" when they all went
// out, or when the reader has gone (a closed pipe: the lines are simply not
// wanted); otherwise the reason the system gave, in words ("No space left
// on device"), and the bytes not written are dropped.
std::string WriteStandardOutput(std::string_view bytes);

// Writes bytes to standard error; a refusal is ignored. Allocates nothing.
void WriteStandardError(std::string_view bytes);

// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// True when the environment variable TERM is "dumb": the terminal takes no
// escape sequences (an editor's shell buffer, an emulator's plain console).
bool TerminalTakesNoSequences();

// The number of columns of the terminal on standard output, or 80 when it
// cannot be found.
int TerminalColumns();

// The bytes of a byte stream for a terminal that takes no escape sequences:
// 07h (the bell), 09h (the tab), 0Ah and 0Dh (the line ends) as they are,
// every other byte as the writer's glyph form of it, so no control byte and no escape
// sequence reaches the terminal.
std::string PlainTerminalBytes(const TerminalWriter& writer, std::string_view stream);

// Standard output is a terminal: arms the clean-up that leaves the terminal
// usable when SIGTERM or SIGHUP ends the run, then finds the size (80 x 25
// when it cannot be found) and asks the terminal where its cursor is (about
// 200 ms at most; its input mode is always restored).
TerminalStart StartTerminal();

// The run has left the terminal usable itself: the signal clean-up is
// disarmed.
void EndTerminal();

// When standard input and standard output are both the terminal: shows the
// prompt, discards keys typed before it, and waits for one key, the input
// mode restored afterwards (and by the signal clean-up should a signal end
// the wait). Otherwise does nothing.
void WaitForKeyIfInteractive(const char* prompt);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_TERMINAL_H_
