// The writer's drawing steps on POSIX: terminal sequences collected in the
// writer's buffer, written out by FlushTerminal.
#include <string>

#include "platform/terminal.h"
#include "platform/terminal_internal.h"

namespace kelvrn::platform {
namespace {

using State = TerminalWriter::State;

void MoveTo(State& w, int row, int column) {
  if (w.cursor_row == row && w.cursor_column == column) return;
  w.pending += "\x1b[";
  w.pending += std::to_string(row);
  w.pending += ';';
  w.pending += std::to_string(column);
  w.pending += 'H';
  w.cursor_row = row;
  w.cursor_column = column;
}

// Selects the attribute unless the terminal draws in it already. Until the
// writer has selected one, the terminal's colours are whatever an earlier
// program left, so the first step always selects its own.
void UseAttribute(State& w, unsigned char attribute) {
  if (w.attribute == attribute) return;
  w.pending += AttributeSequence(attribute);
  w.attribute = attribute;
}

void ForgetCursor(State& w) {
  w.cursor_row = 0;
  w.cursor_column = 0;
}

}  // namespace

void DrawGlyphs(TerminalWriter& writer, int row, int column, unsigned char attribute,
                std::string_view cp437) {
  if (cp437.empty()) return;
  State& w = writer.state();
  MoveTo(w, row, column);
  UseAttribute(w, attribute);
  for (const char byte : cp437) w.pending += w.glyphs[static_cast<unsigned char>(byte)];
  const int end = column + static_cast<int>(cp437.size());
  // Past the last column the terminal holds a wrap pending; the next step
  // places the cursor itself.
  if (end <= w.columns) {
    w.cursor_column = end;
  } else {
    ForgetCursor(w);
  }
}

void ScrollViewport(TerminalWriter& writer, unsigned char attribute) {
  State& w = writer.state();
  const int bottom = w.rows - 1;
  UseAttribute(w, attribute);
  if (bottom < 2) {  // a viewport of one row: scrolling blanks it
    MoveTo(w, 1, 1);
    w.pending += "\x1b[2K";
    return;
  }
  if (!w.viewport_region_set) {
    w.pending += "\x1b[1;";
    w.pending += std::to_string(bottom);
    w.pending += 'r';
    w.viewport_region_set = true;
    ForgetCursor(w);  // the terminal homes the cursor
  }
  MoveTo(w, bottom, 1);
  w.pending +=
      "\x1b"
      "D";  // index: at the bottom margin the region scrolls
}

void ClearRows(TerminalWriter& writer, int last_row, unsigned char attribute) {
  State& w = writer.state();
  UseAttribute(w, attribute);
  if (last_row >= w.rows) {
    w.pending += "\x1b[2J";
    return;
  }
  MoveTo(w, last_row, w.columns);
  w.pending += "\x1b[1J";  // from the top of the screen to the cursor
}

void RingBell(TerminalWriter& writer) { writer.state().pending += '\a'; }

void PlaceCursor(TerminalWriter& writer, int row, int column) {
  MoveTo(writer.state(), row, column);
}

void RestoreTerminal(TerminalWriter& writer, int row, int column, unsigned char attribute) {
  State& w = writer.state();
  // The colours stay as the run leaves them: the terminal goes on drawing
  // in the console's attribute.
  UseAttribute(w, attribute);
  w.pending += "\x1b[r";
  w.viewport_region_set = false;
  ForgetCursor(w);
  MoveTo(w, row, column);
  w.pending += "\x1b[?25h";
}

}  // namespace kelvrn::platform
