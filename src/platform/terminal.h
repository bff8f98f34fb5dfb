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

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kelvrn::platform {

// For each code page 437 byte, the bytes that show its glyph on the terminal.
using GlyphTable = std::array<std::string, 256>;

// The Unicode character of a code page 437 byte as the PC screen shows it:
// 01h is U+263A, 1Bh U+2190, 7Fh U+2302, and so on; 00h is a blank. The
// Windows console is given these characters, and the Windows file calls
// the same characters of 80h-FFh.
char32_t Cp437Character(unsigned char byte);

// The character set of the user's locale (LC_CTYPE as the environment sets
// it), for example "UTF-8" or "ANSI_X3.4-1968". The program's own locale is
// left as it was.
std::string LocaleCodeset();

// The glyph table for a terminal in the character set, each code page 437
// byte as the PC screen shows it (01h is U+263A, 1Bh U+2190, 7Fh U+2302,
// and so on; 00h is a blank): UTF-8 as it is; an
// ASCII set through a fixed table of look-alikes ('+', '-', '|', 'e' for
// e-acute, ...); any other set through iconv, with the look-alike where the
// set lacks the character. '?' stands for a glyph with no look-alike. No
// form holds a byte below 20h, 7Fh, or (as a single byte) 80h-9Fh.
GlyphTable MakeGlyphTable(std::string_view codeset);

// One character, in UTF-8, in the terminal's character set; "" when the set
// lacks it.
using CharacterConversion = std::function<std::string(const std::string& utf8)>;

// MakeGlyphTable with the platform's conversion into the set (empty when
// the platform cannot convert into it): what every platform's
// MakeGlyphTable shares.
GlyphTable MakeGlyphTableWith(std::string_view codeset, const CharacterConversion& convert);

// The terminal sequence that selects a PC text attribute: SGR 0, which
// clears whatever an earlier program left selected (bold, underline,
// reverse video, blink, ...), then the ANSI foreground (30-37, bright
// 90-97), the background (40-47) and, for bit 7, blink (5). Attribute 07h
// is light grey on black, 37 and 40, never the terminal's own colours.
std::string AttributeSequence(unsigned char attribute);

// The writer's attribute before it has selected one: the terminal draws in
// whatever an earlier program left it in.
inline constexpr int kAttributeNotSelected = -1;

// What the writer knows about the terminal and the bytes it has collected.
struct TerminalWriter {
  GlyphTable glyphs;
  int columns = 80;
  int rows = 25;
  std::string pending;
  // The attribute the terminal draws in now (0 to 255), or
  // kAttributeNotSelected: the first step that draws selects its own.
  int attribute = kAttributeNotSelected;
  bool viewport_region_set = false;  // scrolling region 1..rows-1 selected
  // Where the terminal's cursor is, or 0 when not known.
  int cursor_row = 0;
  int cursor_column = 0;
};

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
// every other byte as its glyph form, so no control byte and no escape
// sequence reaches the terminal.
std::string PlainTerminalBytes(const GlyphTable& glyphs, std::string_view stream);

struct TerminalStart {
  int columns = 80;
  int rows = 25;
  int cursor_row = 25;  // the last row, column 1, when the terminal does not answer
  int cursor_column = 1;
  bool cursor_reported = false;
};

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

// What the signal clean-up does, for the signal handler only: ends any
// sequence cut short, the terminal's own colours (SGR 0: a run cut short
// reaches neither end that the run's rules give colours for, and the
// terminal is left in the state it defines itself), the whole screen as
// scrolling region with the cursor kept where it is, the cursor visible,
// and the input mode restored if it is changed at that moment. Only
// async-signal-safe calls; the screen is left alone unless armed.
void CleanUpTerminalAfterSignal();

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_TERMINAL_H_
