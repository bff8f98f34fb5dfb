// The terminal's glyphs and sequences, the same on every platform: the
// code page 437 table, the look-alikes, the attribute sequences and the
// plain lines of a terminal that takes no sequences. The writer's drawing
// steps are each platform's own (terminal sequences on POSIX, console calls
// on Windows).
#include "platform/terminal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/ascii.h"
#include "platform/terminal_internal.h"

namespace kelvrn::platform {
namespace {

// Code page 437 as the PC screen draws it, the bytes below 20h and 7Fh
// included (they are glyphs there too).
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// ASCII look-alikes, for terminals that cannot show a glyph: box drawing as
// '+', '-', '|' and '=', shades and blocks as '#', letters without their
// accents, arrows as '<', '>', '^', 'v'; '?' where nothing comes close.
// 20h-7Eh stand for themselves.
std::array<char, 256> MakeLookAlikes() {
  std::array<char, 256> table{};
  table.fill('?');
  table[0x00] = ' ';
  for (std::size_t b = 0x20; b < 0x7F; ++b) table[b] = static_cast<char>(b);
  const std::pair<std::size_t, char> low[] = {
      {0x07, '*'}, {0x09, 'o'}, {0x0F, '*'}, {0x10, '>'}, {0x11, '<'}, {0x13, '!'}, {0x16, '-'},
      {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0x1D, '-'}, {0x1E, '^'}, {0x1F, 'v'}};
  for (const auto& [b, c] : low) table[b] = c;
  // 80h-AFh: accented letters and signs.
  const char* letters =
      "CueaaaaceeeiiiAA"  // 80-8F
      "E??ooouuyOUc?Y?f"  // 90-9F
      "aiounNao?????"
      "!<>";  // A0-AF
  for (std::size_t i = 0; letters[i] != '\0'; ++i) table[0x80 + i] = letters[i];
  // B0h-DFh: shades, box drawing and blocks.
  for (std::size_t b = 0xB0; b <= 0xDF; ++b) table[b] = '+';
  for (const std::size_t b : {0xB0u, 0xB1u, 0xB2u, 0xDBu, 0xDCu, 0xDDu, 0xDEu, 0xDFu}) {
    table[b] = '#';
  }
  table[0xB3] = '|';
  table[0xBA] = '|';
  table[0xC4] = '-';
  table[0xCD] = '=';
  // E0h-FFh: Greek letters and mathematical signs.
  const std::pair<std::size_t, char> high[] = {
      {0xE0, 'a'}, {0xE6, 'u'}, {0xEE, 'e'}, {0xF0, '='}, {0xF2, '>'}, {0xF3, '<'}, {0xF6, '/'},
      {0xF7, '~'}, {0xF9, '.'}, {0xFA, '.'}, {0xFC, 'n'}, {0xFD, '2'}, {0xFE, '#'}, {0xFF, ' '}};
  for (const auto& [b, c] : high) table[b] = c;
  return table;
}

std::string Utf8(char32_t c) {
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

// Upper case, without '-' and '_': "utf-8" and "UTF8" both give "UTF8".
std::string CodesetKey(std::string_view codeset) {
  std::string key;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    key += UpperAscii(c);
  }
  return key;
}

// A form a terminal takes as printable: no C0 control or DEL, and as a
// single byte nothing from 80h-9Fh (C1 controls on many terminals).
bool Printable(const std::string& form) {
  if (form.empty()) return false;
  for (const char c : form) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  const auto first = static_cast<unsigned char>(form[0]);
  return !(form.size() == 1 && first >= 0x80 && first <= 0x9F);
}

void Append(std::string& out, int number) { out += std::to_string(number); }

}  // namespace

char32_t Cp437Character(unsigned char byte) { return kCp437[byte]; }

GlyphTable MakeGlyphTableWith(std::string_view codeset, const CharacterConversion& convert) {
  static const std::array<char, 256> look_alikes = MakeLookAlikes();
  GlyphTable table;
  const std::string key = CodesetKey(codeset);
  if (key == "UTF8") {
    for (std::size_t b = 0; b < 256; ++b) table[b] = Utf8(kCp437[b]);
    return table;
  }
  const bool ascii = key == "ANSIX3.41968" || key == "ASCII" || key == "USASCII" || key == "646";
  for (std::size_t b = 0; b < 256; ++b) {
    std::string form;
    if (!ascii && convert) form = convert(Utf8(kCp437[b]));
    table[b] = Printable(form) ? form : std::string(1, look_alikes[b]);
  }
  return table;
}

std::string AttributeSequence(unsigned char attribute) {
  // PC colour numbers (blue 1, red 4, ...) in ANSI order (red 1, blue 4).
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sequence = "\x1b[0;";
  Append(sequence, foreground < 8 ? 30 + kAnsi[foreground] : 90 + kAnsi[foreground - 8]);
  sequence += ';';
  Append(sequence, 40 + kAnsi[background]);
  if ((attribute & 0x80) != 0) sequence += ";5";
  sequence += 'm';
  return sequence;
}

bool TerminalTakesNoSequences() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

TerminalWriter::TerminalWriter() noexcept = default;
TerminalWriter::TerminalWriter(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
TerminalWriter::~TerminalWriter() = default;
TerminalWriter::TerminalWriter(TerminalWriter&& other) noexcept = default;
TerminalWriter& TerminalWriter::operator=(TerminalWriter&& other) noexcept = default;

TerminalWriter MakeTerminalWriter(const TerminalStart& start) {
  TerminalWriter writer(std::make_unique<TerminalWriter::State>());
  TerminalWriter::State& state = writer.state();
  state.glyphs = MakeGlyphTable(LocaleCodeset());
  state.columns = start.columns;
  state.rows = start.rows;
  if (start.cursor_reported) {
    state.cursor_row = start.cursor_row;
    state.cursor_column = start.cursor_column;
  }
  return writer;
}

void DropTerminalBytes(TerminalWriter& writer) { writer.state().pending.clear(); }

std::string PlainTerminalBytes(const TerminalWriter& writer, std::string_view stream) {
  const GlyphTable& glyphs = writer.state().glyphs;
  std::string out;
  out.reserve(stream.size());
  for (const char c : stream) {
    if (c == '\a' || c == '\t' || c == '\n' || c == '\r') {
      out += c;
    } else {
      out += glyphs[static_cast<unsigned char>(c)];
    }
  }
  return out;
}

}  // namespace kelvrn::platform
