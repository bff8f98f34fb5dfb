// The writer's drawing steps on POSIX: terminal sequences collected in the
// writer's buffer, written out by FlushTerminal.
#include <string>

#include "platform/terminal.h"

namespace kelvrn::platform {
namespace {

void MoveTo(TerminalWriter& writer, int row, int column) {
  if (writer.cursor_row == row && writer.cursor_column == column) return;
  writer.pending += "\x1b[";
  writer.pending += std::to_string(row);
  writer.pending += ';';
  writer.pending += std::to_string(column);
  writer.pending += 'H';
  writer.cursor_row = row;
  writer.cursor_column = column;
}

// Selects the attribute unless the terminal draws in it already. Until the
// writer has selected one, the terminal's colours are whatever an earlier
// program left, so the first step always selects its own.
void UseAttribute(TerminalWriter& writer, unsigned char attribute) {
  if (writer.attribute == attribute) return;
  writer.pending += AttributeSequence(attribute);
  writer.attribute = attribute;
}

void ForgetCursor(TerminalWriter& writer) {
  writer.cursor_row = 0;
  writer.cursor_column = 0;
}

}  // namespace

void DrawGlyphs(TerminalWriter& writer, int row, int column, unsigned char attribute,
                std::string_view cp437) {
  if (cp437.empty()) return;
  MoveTo(writer, row, column);
  UseAttribute(writer, attribute);
  for (const char byte : cp437) writer.pending += writer.glyphs[static_cast<unsigned char>(byte)];
  const int end = column + static_cast<int>(cp437.size());
  // Past the last column the terminal holds a wrap pending; the next step
  // places the cursor itself.
  if (end <= writer.columns) {
    writer.cursor_column = end;
  } else {
    ForgetCursor(writer);
  }
}

void ScrollViewport(TerminalWriter& writer, unsigned char attribute) {
  const int bottom = writer.rows - 1;
  UseAttribute(writer, attribute);
  if (bottom < 2) {  // a viewport of one row: scrolling blanks it
    MoveTo(writer, 1, 1);
    writer.pending += "\x1b[2K";
    return;
  }
  if (!writer.viewport_region_set) {
    writer.pending += "\x1b[1;";
    writer.pending += std::to_string(bottom);
    writer.pending += 'r';
    writer.viewport_region_set = true;
    ForgetCursor(writer);  // the terminal homes the cursor
  }
  MoveTo(writer, bottom, 1);
  writer.pending +=
      "\x1b"
      "D";  // index: at the bottom margin the region scrolls
}

void ClearRows(TerminalWriter& writer, int last_row, unsigned char attribute) {
  UseAttribute(writer, attribute);
  if (last_row >= writer.rows) {
    writer.pending += "\x1b[2J";
    return;
  }
  MoveTo(writer, last_row, writer.columns);
  writer.pending += "\x1b[1J";  // from the top of the screen to the cursor
}

void RingBell(TerminalWriter& writer) { writer.pending += '\a'; }

void PlaceCursor(TerminalWriter& writer, int row, int column) { MoveTo(writer, row, column); }

void RestoreTerminal(TerminalWriter& writer, int row, int column, unsigned char attribute) {
  // The colours stay as the run leaves them: the terminal goes on drawing
  // in the console's attribute.
  UseAttribute(writer, attribute);
  writer.pending += "\x1b[r";
  writer.viewport_region_set = false;
  ForgetCursor(writer);
  MoveTo(writer, row, column);
  writer.pending += "\x1b[?25h";
}

}  // namespace kelvrn::platform
