// The joints between the neutral half of the terminal and each platform's
// own: the glyph tables, the attribute sequences, what the writer knows of
// the terminal, and the clean-up after a signal. Nothing above the
// platform layer includes this.
#ifndef KELVRN_PLATFORM_TERMINAL_INTERNAL_H_
#define KELVRN_PLATFORM_TERMINAL_INTERNAL_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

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
struct TerminalWriter::State {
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

// What the signal clean-up does, for the signal handler only: ends any
// sequence cut short, the terminal's own colours (SGR 0: a run cut short
// reaches neither end that the run's rules give colours for, and the
// terminal is left in the state it defines itself), the whole screen as
// scrolling region with the cursor kept where it is, the cursor visible,
// and the input mode restored if it is changed at that moment. Only
// async-signal-safe calls; the screen is left alone unless armed.
void CleanUpTerminalAfterSignal();

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_TERMINAL_INTERNAL_H_
