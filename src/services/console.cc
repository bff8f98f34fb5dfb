#include "services/console.h"

#include <algorithm>

namespace kelvrn {
namespace {

ConsoleCell& CellOf(ConsoleState& console, int row, int column) {
  return console.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(console.width) +
                       static_cast<std::size_t>(column - 1)];
}

void BlankRows(ConsoleState& console, int first, int last) {
  const auto begin = console.cells.begin() + static_cast<std::ptrdiff_t>(first - 1) * console.width;
  const auto end = console.cells.begin() + static_cast<std::ptrdiff_t>(last) * console.width;
  std::fill(begin, end, ConsoleCell{' ', console.attribute});
}

// Rows 2 to R-1 move up to rows 1 to R-2; row R-1 comes in blank. Row R
// stays as it is.
void ScrollViewport(ConsoleState& console) {
  const int bottom = console.height - 1;
  std::copy(console.cells.begin() + console.width,
            console.cells.begin() + static_cast<std::ptrdiff_t>(bottom) * console.width,
            console.cells.begin());
  BlankRows(console, bottom, bottom);
  console.changes.push_back({ConsoleChangeKind::kScrollViewport, 0, 0, console.attribute, {}});
}

void NewLine(ConsoleState& console) {
  console.column = 1;
  if (console.row >= console.height - 1) {
    ScrollViewport(console);
    console.row = console.height - 1;
  } else {
    ++console.row;
  }
}

// Writes glyphs from the cursor on; they fit in the rest of the row.
void WriteGlyphs(ConsoleState& console, std::string_view glyphs) {
  if (console.scroll_pending) {
    console.scroll_pending = false;
    ScrollViewport(console);
  }
  int column = console.column;
  for (const char glyph : glyphs) {
    CellOf(console, console.row, column++) = {static_cast<unsigned char>(glyph), console.attribute};
  }
  // Glyphs that continue the last run on the same row in the same attribute
  // join it, so that the change list does not depend on how the bytes came.
  ConsoleChange* last = console.changes.empty() ? nullptr : &console.changes.back();
  if (last != nullptr && last->kind == ConsoleChangeKind::kGlyphs && last->row == console.row &&
      last->attribute == console.attribute &&
      last->column + static_cast<int>(last->glyphs.size()) == console.column) {
    last->glyphs.append(glyphs);
  } else {
    console.changes.push_back({ConsoleChangeKind::kGlyphs, console.row, console.column,
                               console.attribute, std::string(glyphs)});
  }
  console.column = column;
}

void PutCharacter(ConsoleState& console, unsigned char byte) {
  if (console.column > console.width) NewLine(console);
  const char glyph = static_cast<char>(byte);
  WriteGlyphs(console, std::string_view(&glyph, 1));
}

bool InViewport(const ConsoleState& console) { return console.row <= console.height - 1; }

void PutDisplayByte(ConsoleState& console, unsigned char byte) {
  switch (byte) {
    case 0x07:
      console.changes.push_back({ConsoleChangeKind::kBell, 0, 0, console.attribute, {}});
      break;
    case 0x09:
      // Blanks up to the next tab stop (columns 9, 17, 25, ...); at least
      // one. Each blank is a character: on a full line it starts a new line
      // first, so a tab that reaches the end of a row W columns wide (W not
      // a multiple of 8) goes on to column 9 of the next row. Only on a row
      // narrower than eight columns, which holds no tab stop past its
      // start, does a full line end the tab (it would go on for ever).
      do {
        PutCharacter(console, ' ');
      } while ((console.column - 1) % 8 != 0 &&
               (console.column <= console.width || console.width >= 8));
      break;
    case 0x0A:
    case 0x0D:
      NewLine(console);
      break;
    case 0x0B:
      console.row = 1;
      console.column = 1;
      break;
    case 0x0C:
      BlankRows(console, 1, console.height - 1);
      console.changes.push_back({ConsoleChangeKind::kClearViewport, 0, 0, console.attribute, {}});
      console.row = 1;
      console.column = 1;
      break;
    case 0x1C:  // right
      if (console.column < console.width) {
        ++console.column;
      } else if (console.row < console.height - 1) {
        ++console.row;
        console.column = 1;
      }
      break;
    case 0x1D:  // left; from a full line (column W+1) to column W
      if (console.column > 1) {
        --console.column;
      } else if (console.row > 1 && InViewport(console)) {
        --console.row;
        console.column = console.width;
      }
      break;
    case 0x1E:  // up
      if (console.row > 1 && InViewport(console)) --console.row;
      break;
    case 0x1F:  // down
      if (console.row < console.height - 1) ++console.row;
      break;
    default:
      PutCharacter(console, byte);
      break;
  }
}

void PutRedirectedByte(ConsoleState& console, unsigned char byte) {
  switch (byte) {
    case 0x00:
      return;
    case 0x0A:
    case 0x0D:
      console.stream += "\r\n";
      console.output_column = 1;
      return;
    case 0x07:
      // On a terminal the bell moves nothing.
      if (!console.plain_terminal) ++console.output_column;
      break;
    case 0x0B:
    case 0x0C:
      // A glyph on a terminal; a file keeps the byte, which ends the line.
      console.output_column = console.plain_terminal ? console.output_column + 1 : 1;
      break;
    case 0x09:
      console.output_column = (console.output_column + 8) / 8 * 8 + 1;
      break;
    default:
      ++console.output_column;
      break;
  }
  console.stream += static_cast<char>(byte);
}

}  // namespace

void BeginConsole(ConsoleState& console, int width, int height, int row, int column,
                  ConsoleOutput output) {
  console = ConsoleState{};
  console.width = std::max(width, 1);
  console.height = std::max(height, 2);
  console.redirected = output != ConsoleOutput::kDisplay;
  console.plain_terminal = output == ConsoleOutput::kPlainTerminal;
  if (console.redirected) return;
  console.cells.assign(
      static_cast<std::size_t>(console.width) * static_cast<std::size_t>(console.height),
      ConsoleCell{});
  console.row = std::clamp(row, 1, console.height);
  console.column = std::clamp(column, 1, console.width);
  if (console.row == console.height) {
    console.row = console.height - 1;
    console.scroll_pending = true;
  }
}

void PutConsoleByte(ConsoleState& console, unsigned char byte) {
  if (console.redirected) {
    PutRedirectedByte(console, byte);
  } else {
    PutDisplayByte(console, byte);
  }
}

void PutConsoleBytes(ConsoleState& console, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (console.redirected || byte < 0x20 || console.column > console.width) {
      PutConsoleByte(console, byte);
      ++i;
      continue;
    }
    // A run of glyphs that fits the rest of the row, drawn at once.
    const std::size_t room =
        static_cast<std::size_t>(console.width) - static_cast<std::size_t>(console.column) + 1;
    std::size_t end = i;
    while (end < bytes.size() && end - i < room && static_cast<unsigned char>(bytes[end]) >= 0x20) {
      ++end;
    }
    WriteGlyphs(console, bytes.substr(i, end - i));
    i = end;
  }
}

void PutConsoleItem(ConsoleState& console, std::string_view item) {
  const long long c = (console.redirected ? console.output_column : console.column) - 1;
  if (static_cast<long long>(item.size()) > console.width - c && c > 0) {
    PutConsoleLineEnd(console);
  }
  PutConsoleBytes(console, item);
}

void PutConsoleLineEnd(ConsoleState& console) { PutConsoleByte(console, 0x0D); }

void SetConsoleAttribute(ConsoleState& console, unsigned char attribute) {
  console.attribute = attribute;
}

void ClearConsoleScreen(ConsoleState& console) {
  if (console.redirected) return;
  BlankRows(console, 1, console.height);
  console.changes.push_back({ConsoleChangeKind::kClearScreen, 0, 0, console.attribute, {}});
  console.row = 1;
  console.column = 1;
}

unsigned char TextAttribute(int foreground, int background, unsigned char current) {
  const int fore = foreground & 31;
  int attribute = (fore & 15) | (fore >= 16 ? 0x80 : 0);
  attribute |= background < 0 ? (current & 0x70) : ((background & 7) << 4);
  return static_cast<unsigned char>(attribute);
}

}  // namespace kelvrn
