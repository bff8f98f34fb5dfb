// The console on Windows: its window's size and the cursor from the screen
// buffer's own record, and the drawing steps as console calls on the cells
// of that window. Every glyph is written as its Unicode character with the
// PC attribute as the console's own (the numbers are the same), so the
// console's code page is never changed; the blink bit is dropped, since the
// console would show it as a bright background.
//
// The console's own attribute becomes light grey on black (07h) at the
// start, so that whatever it writes itself (a prompt, a message) is in the
// run's colours too, and stays the run's last attribute at the end (07h
// after every run). Its cursor shape is kept at the start and put back at
// the end. A run cut short by a closed console window puts the console's
// own attribute back, as the signal clean-up does on POSIX. Every console
// call goes through the system-call table, the clean-up's aside.
#include "platform/terminal.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_internal.h"
#include "platform/terminal_internal.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/text_conversion.h"

namespace kelvrn::platform {
namespace {

constexpr int kLargestSide = 1000;

// The attribute bits that the console shows as PC colours: foreground and
// background; bit 7 (PC blink) would be a bright background there.
constexpr WORD kColourBits = 0x7F;

// The console as the run found it; the origin of the window in the screen
// buffer, where row 1, column 1 is.
struct ConsoleStart {
  HANDLE output = INVALID_HANDLE_VALUE;
  SHORT left = 0;
  SHORT top = 0;
  WORD attributes = 0x07;
  CONSOLE_CURSOR_INFO cursor{};
};
ConsoleStart start_state;
volatile LONG cleanup_armed = 0;

COORD CellOf(int row, int column) {
  return COORD{static_cast<SHORT>(start_state.left + column - 1),
               static_cast<SHORT>(start_state.top + row - 1)};
}

CHAR_INFO Cell(wchar_t character, unsigned char attribute) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = character;
  cell.Attributes = static_cast<WORD>(attribute & kColourBits);
  return cell;
}

void FillRow(int row, int columns, unsigned char attribute) {
  DWORD done = 0;
  windows::SysFillConsoleOutputCharacterW(start_state.output, L' ', static_cast<DWORD>(columns),
                                          CellOf(row, 1), &done);
  windows::SysFillConsoleOutputAttribute(start_state.output,
                                         static_cast<WORD>(attribute & kColourBits),
                                         static_cast<DWORD>(columns), CellOf(row, 1), &done);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         windows::SysGetConsoleMode(handle, &mode) != 0;
}

// Writes all bytes to the handle that GetStdHandle has just given; "" when
// they all went out or the reader has gone, otherwise the system's reason
// (GetStdHandle's own when it refused).
std::string WriteAllTo(HANDLE handle, std::string_view bytes) {
  if (handle == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
  if (handle == nullptr) return SystemMessage(ERROR_INVALID_HANDLE);  // the process has none
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD put = 0;
    if (!windows::SysWriteFile(handle, bytes.data() + done, chunk, &put, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return std::string();
      return SystemMessage(error);
    }
    if (put == 0) return SystemMessage(ERROR_WRITE_FAULT);
    done += put;
  }
  return std::string();
}

}  // namespace

// The console's output code page ("CP437", "CP850", "UTF-8" for 65001), or
// the system's ANSI code page when there is no console. The console itself
// is given Unicode characters; the glyph table serves bytes that go out as
// they are.
std::string LocaleCodeset() {
  UINT page = windows::SysGetConsoleOutputCP();
  if (page == 0) page = GetACP();
  return page == CP_UTF8 ? std::string("UTF-8") : "CP" + std::to_string(page);
}

GlyphTable MakeGlyphTable(std::string_view codeset) {
  UINT page = 0;
  if (codeset.size() > 2 && codeset.substr(0, 2) == "CP") {
    for (const char c : codeset.substr(2)) {
      if (c < '0' || c > '9') return MakeGlyphTableWith(codeset, CharacterConversion());
      page = page * 10 + static_cast<UINT>(c - '0');
    }
  }
  if (page == 0 || !IsValidCodePage(page)) {
    return MakeGlyphTableWith(codeset, CharacterConversion());
  }
  // One character into the code page, with no best fit: a character that the
  // page lacks takes the look-alike.
  return MakeGlyphTableWith(codeset, [page](const std::string& utf8) {
    wchar_t wide[4];
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), wide, 4);
    if (length <= 0) return std::string();
    char bytes[16];
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide, length, bytes,
                                         sizeof(bytes), nullptr, &lost);
    return size <= 0 || lost ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
  });
}

void DrawGlyphs(TerminalWriter& writer, int row, int column, unsigned char attribute,
                std::string_view cp437) {
  const int count = std::min(static_cast<int>(cp437.size()), writer.state().columns - column + 1);
  if (count <= 0) return;
  std::vector<CHAR_INFO> cells;
  cells.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cells.push_back(Cell(static_cast<wchar_t>(Cp437Character(
                             static_cast<unsigned char>(cp437[static_cast<std::size_t>(i)]))),
                         attribute));
  }
  const COORD first = CellOf(row, column);
  SMALL_RECT area{first.X, first.Y, static_cast<SHORT>(first.X + count - 1), first.Y};
  windows::SysWriteConsoleOutputW(start_state.output, cells.data(),
                                  COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &area);
}

void ScrollViewport(TerminalWriter& writer, unsigned char attribute) {
  const int bottom = writer.state().rows - 1;
  if (bottom < 2) {  // a viewport of one row: scrolling blanks it
    FillRow(1, writer.state().columns, attribute);
    return;
  }
  const COORD top_left = CellOf(1, 1);
  const COORD bottom_right = CellOf(bottom, writer.state().columns);
  // Rows 2..bottom move up one; the row they leave at the bottom is filled;
  // nothing outside rows 1..bottom is touched.
  const SMALL_RECT moved{top_left.X, static_cast<SHORT>(top_left.Y + 1), bottom_right.X,
                         bottom_right.Y};
  const SMALL_RECT clip{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
  const CHAR_INFO fill = Cell(L' ', attribute);
  windows::SysScrollConsoleScreenBufferW(start_state.output, &moved, &clip, top_left, &fill);
}

// The writer's steps take it as every platform's do (POSIX collects into it).
// cppcheck-suppress constParameter
void ClearRows(TerminalWriter& writer, int last_row, unsigned char attribute) {
  for (int row = 1; row <= std::min(last_row, writer.state().rows); ++row) {
    FillRow(row, writer.state().columns, attribute);
  }
}

void RingBell(TerminalWriter&) {
  DWORD done = 0;
  windows::SysWriteConsoleW(start_state.output, L"\a", 1, &done);
}

void PlaceCursor(TerminalWriter& writer, int row, int column) {
  windows::SysSetConsoleCursorPosition(start_state.output, CellOf(row, column));
  writer.state().cursor_row = row;
  writer.state().cursor_column = column;
}

void RestoreTerminal(TerminalWriter& writer, int row, int column, unsigned char attribute) {
  windows::SysSetConsoleTextAttribute(start_state.output,
                                      static_cast<WORD>(attribute & kColourBits));
  windows::SysSetConsoleCursorInfo(start_state.output, &start_state.cursor);
  PlaceCursor(writer, row, column);
}

std::string FlushTerminal(TerminalWriter& writer) {
  // Every step went to the console as it was made.
  writer.state().pending.clear();
  return std::string();
}

std::string WriteStandardOutput(std::string_view bytes) {
  return WriteAllTo(windows::SysGetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void WriteStandardError(std::string_view bytes) {
  (void)WriteAllTo(windows::SysGetStdHandle(STD_ERROR_HANDLE), bytes);
}

bool StandardOutputIsTerminal() { return IsConsole(windows::SysGetStdHandle(STD_OUTPUT_HANDLE)); }

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!windows::SysGetConsoleScreenBufferInfo(windows::SysGetStdHandle(STD_OUTPUT_HANDLE), &info))
    return 80;
  return std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 1, kLargestSide);
}

TerminalStart StartTerminal() {
  TerminalStart start;
  start_state = ConsoleStart{};
  start_state.output = windows::SysGetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!windows::SysGetConsoleScreenBufferInfo(start_state.output, &info)) return start;
  windows::SysGetConsoleCursorInfo(start_state.output, &start_state.cursor);
  start_state.attributes = info.wAttributes;
  start_state.left = info.srWindow.Left;
  start_state.top = info.srWindow.Top;
  SetSignalCleanup(CleanupSlot::kTerminal, CleanUpTerminalAfterSignal);
  InterlockedExchange(&cleanup_armed, 1);
  // The run's attribute at start, whatever the console's own was; every
  // cell is also written with its attribute, so reverse video and the other
  // bits outside the colours never reach a cell of the run.
  windows::SysSetConsoleTextAttribute(start_state.output, 0x07);
  start.columns = std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 1, kLargestSide);
  start.rows = std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 2, kLargestSide);
  const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  const int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  // A cursor outside the window (the window scrolled away from it) counts
  // as not known: the last row, column 1.
  if (row >= 1 && row <= start.rows && column >= 1 && column <= start.columns) {
    start.cursor_row = row;
    start.cursor_column = column;
    start.cursor_reported = true;
  } else {
    start.cursor_row = start.rows;
    start.cursor_column = 1;
  }
  return start;
}

void EndTerminal() { InterlockedExchange(&cleanup_armed, 0); }

void WaitForKeyIfInteractive(const char* prompt) {
  const HANDLE input = windows::SysGetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = windows::SysGetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(input) || !IsConsole(output)) return;
  const std::wstring shown = WideFromCp437(prompt);
  DWORD done = 0;
  windows::SysWriteConsoleW(output, shown.c_str(), static_cast<DWORD>(shown.size()), &done);
  // Keys typed before the prompt are not the answer.
  windows::SysFlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!windows::SysReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  windows::SysWriteConsoleW(output, L"\r\n", 2, &done);
}

void CleanUpTerminalAfterSignal() {
  // Direct calls: the console event's thread does not go through the hook.
  if (InterlockedCompareExchange(&cleanup_armed, 0, 0) == 0) return;
  SetConsoleTextAttribute(start_state.output, start_state.attributes);
  SetConsoleCursorInfo(start_state.output, &start_state.cursor);
}

}  // namespace kelvrn::platform
