// The console in memory: a display of W columns and R rows of character
// cells with a cursor, a current colour attribute and a text viewport of
// rows 1 to R-1 (row R is never scrolled), or, when standard output is not
// the display, a byte stream with an output column.
//
// The model only keeps the screen and records what changed; it writes
// nothing. A writer turns the recorded changes into output for the real
// display (platform/terminal.h), and the redirected bytes are written as
// they stand.
#ifndef KELVRN_SERVICES_CONSOLE_H_
#define KELVRN_SERVICES_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kelvrn {

// Light grey on black: the attribute at start.
inline constexpr unsigned char kDefaultAttribute = 0x07;

// One character cell: a code page 437 byte and its PC text attribute (bits
// 0-3 foreground, 4-6 background, 7 blink).
struct ConsoleCell {
  unsigned char glyph = ' ';
  unsigned char attribute = kDefaultAttribute;
};

enum class ConsoleChangeKind {
  kGlyphs,          // glyphs written side by side from (row, column) on, in attribute
  kScrollViewport,  // rows 2..R-1 moved up one; row R-1 blank in attribute
  kClearViewport,   // rows 1..R-1 blank in attribute
  kClearScreen,     // rows 1..R blank in attribute
  kBell,            // the bell sounded
};

struct ConsoleChange {
  ConsoleChangeKind kind = ConsoleChangeKind::kGlyphs;
  int row = 0;  // kGlyphs only
  int column = 0;
  unsigned char attribute = kDefaultAttribute;
  std::string glyphs;  // kGlyphs only: code page 437 bytes, one cell each
};

struct ConsoleState {
  int width = 80;   // W
  int height = 25;  // R
  // The cursor, from 1. The column stands at width + 1 when the line is
  // full; the display shows the cursor on column W then.
  int row = 1;
  int column = 1;
  unsigned char attribute = kDefaultAttribute;
  // Set when standard output is not the display: bytes go to `stream` and
  // the cells are not kept.
  bool redirected = true;
  int output_column = 1;
  // The cursor started on row R: the viewport scrolls once before the first
  // character reaches the display.
  bool scroll_pending = false;
  std::vector<ConsoleCell> cells;      // height rows of width cells, row 1 first
  std::vector<ConsoleChange> changes;  // display changes not yet shown
  std::string stream;                  // redirected bytes not yet written
};

// Where the console's output goes.
enum class ConsoleOutput {
  kDisplay,     // the display: cells, cursor, colours
  kRedirected,  // a byte stream (a file, a pipe)
};

// Takes over the console: the size (width at least 1, height at least 2),
// the cursor where the display has it (clamped to the screen), attribute 7,
// output column 1, every cell a blank. A cursor on row R goes to row R-1 and
// a scroll is due before the first character.
void BeginConsole(ConsoleState& console, int width, int height, int row, int column,
                  ConsoleOutput output);

// One byte by the console rules: on the display, the control bytes 07, 09,
// 0A, 0B, 0C, 0D and 1C-1F act and every other byte is a glyph; redirected,
// 0A and 0D become 0D 0A, 00 is dropped, and the output column follows.
void PutConsoleByte(ConsoleState& console, unsigned char byte);

// The bytes one by one; the same result as PutConsoleByte for each, with
// runs of glyphs that fit the row drawn at once.
void PutConsoleBytes(ConsoleState& console, std::string_view bytes);

// One printed item: when it does not fit the rest of the line and the line
// is not at its start, a line end first; then its bytes.
void PutConsoleItem(ConsoleState& console, std::string_view item);

// The line end of a statement on the console: the byte 0D.
void PutConsoleLineEnd(ConsoleState& console);

// The attribute of later glyphs and of the blanks that scrolling and
// clearing bring in.
void SetConsoleAttribute(ConsoleState& console, unsigned char attribute);

// Every cell of the screen, row R included, a blank in the current
// attribute; the cursor to row 1, column 1. Redirected, nothing at all.
void ClearConsoleScreen(ConsoleState& console);

// The attribute byte for a foreground 0 to 31 (16 and up blink) and a
// background 0 to 7, or -1 to keep the background of `current`. Values out
// of range are taken modulo 32 and 8.
unsigned char TextAttribute(int foreground, int background, unsigned char current);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_CONSOLE_H_
