// The console of Windows as kelvrn.exe leaves it, read back cell by cell
// with ReadConsoleOutputW. This program must run in a console of its own (a
// tmux pane under wine, see run_in_pane.sh): each test lays out the window,
// runs kelvrn.exe in this console, and compares every cell of the window,
// its glyph and its attribute, and the cursor, with what the console of the
// run must show. GoogleTest's own lines would land in the cells, so its
// results go to the XML file only.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/console.h"
#include "support/host_directory.h"
#include "support/report_screens.h"
#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn {
namespace {

using testing::FullReport;
using testing::HostDirectory;
using testing::HostLayout;
using testing::kNoFile;
using testing::WriteBytes;

// The characters of the code page 437 glyphs that these tests show, as the
// PC screen draws them, written out here rather than taken from the
// program's own table (platform::Cp437Character), so that a wrong glyph
// there shows as a wrong cell. 20h-7Eh are ASCII.
struct ShownGlyph {
  unsigned char byte;
  wchar_t character;
};
constexpr ShownGlyph kShownGlyphs[] = {
    {0x01, L'\u263A'},  // white smiling face
    {0x02, L'\u263B'},  // black smiling face
    {0x03, L'\u2665'},  // heart
    {0x04, L'\u2666'},  // diamond
    {0x05, L'\u2663'},  // club
    {0x06, L'\u2660'},  // spade
    {0x08, L'\u25D8'},  // inverse bullet
    {0x0E, L'\u266B'},  // beamed eighth notes
    {0x0F, L'\u263C'},  // sun with rays
    {0x10, L'\u25BA'},  // right-pointing pointer
    {0x11, L'\u25C4'},  // left-pointing pointer
    {0x12, L'\u2195'},  // up down arrow
    {0x13, L'\u203C'},  // double exclamation mark
    {0x14, L'\u00B6'},  // pilcrow
    {0x15, L'\u00A7'},  // section sign
    {0x16, L'\u25AC'},  // black rectangle
    {0x17, L'\u21A8'},  // up down arrow with base
    {0x18, L'\u2191'},  // up arrow
    {0x19, L'\u2193'},  // down arrow
    {0x1B, L'\u2190'},  // left arrow
    {0x7F, L'\u2302'},  // house
    {0x80, L'\u00C7'},  // C cedilla
    {0x82, L'\u00E9'},  // e acute
    {0xB3, L'\u2502'},  // box drawing: light vertical
    {0xB7, L'\u2556'},  // down double and left single: the banner's top right
    {0xBA, L'\u2551'},  // double vertical
    {0xBD, L'\u255C'},  // up double and left single
    {0xC4, L'\u2500'},  // light horizontal
    {0xD3, L'\u2559'},  // up double and right single
    {0xD6, L'\u2553'},  // down double and right single
    {0xDB, L'\u2588'},  // full block
    {0xE1, L'\u00DF'},  // sharp s
    {0xFE, L'\u25A0'},  // black square
};

wchar_t ShownCharacter(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<wchar_t>(byte);
  for (const ShownGlyph& glyph : kShownGlyphs) {
    if (glyph.byte == byte) return glyph.character;
  }
  ADD_FAILURE() << "no glyph written out for byte " << int{byte};
  return L'?';
}

// The attribute of the model's cells that the run has not drawn: they keep
// what the console held before (the run draws in 07h and 8Bh only).
constexpr unsigned char kUntouched = 0xEE;

struct Window {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  int columns = 0;
  int rows = 0;

  Window() {
    GetConsoleScreenBufferInfo(output, &info);
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  COORD At(int row, int column) const {
    return COORD{static_cast<SHORT>(info.srWindow.Left + column - 1),
                 static_cast<SHORT>(info.srWindow.Top + row - 1)};
  }
  // Every cell blank in `cells` (light grey on black unless told), the
  // console's own attribute set to `own`, the cursor placed.
  void Lay(WORD own, int row, int column, WORD cells = 0x07) const {
    for (int r = 1; r <= rows; ++r) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(columns), At(r, 1), &done);
      FillConsoleOutputAttribute(output, cells, static_cast<DWORD>(columns), At(r, 1), &done);
    }
    SetConsoleTextAttribute(output, own);
    SetConsoleCursorPosition(output, At(row, column));
  }
  void Write(int row, int column, const std::wstring& text, WORD attribute) const {
    DWORD done = 0;
    WriteConsoleOutputCharacterW(output, text.c_str(), static_cast<DWORD>(text.size()),
                                 At(row, column), &done);
    FillConsoleOutputAttribute(output, attribute, static_cast<DWORD>(text.size()), At(row, column),
                               &done);
  }
  std::vector<CHAR_INFO> Cells() const {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * rows));
    SMALL_RECT area = info.srWindow;
    ReadConsoleOutputW(output, cells.data(),
                       COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                       &area);
    return cells;
  }
  const CHAR_INFO& Cell(const std::vector<CHAR_INFO>& cells, int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  }
  std::wstring Row(const std::vector<CHAR_INFO>& cells, int row) const {
    std::wstring text;
    for (int c = 1; c <= columns; ++c) text += Cell(cells, row, c).Char.UnicodeChar;
    return text;
  }
};

// Runs kelvrn.exe in this console with the command line, in `directory`.
DWORD RunInThisConsole(const std::string& command_line, const std::string& directory) {
  std::wstring program;
  for (const char c : std::string(testing::ProgramPath())) program += static_cast<wchar_t>(c);
  std::wstring line = L"\"" + program + L"\" ";
  for (const char c : command_line) line += static_cast<wchar_t>(c);
  std::wstring where;
  for (const char c : directory) where += static_cast<wchar_t>(c);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      where.c_str(), &startup, &process)) {
    return 0xFFFFFFFF;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The screen that the console of the run holds after the report's lines,
// printed from (row, column) on a blank screen: the lines with their line
// ends, each value on its label's row or below it as the report puts it.
// The cells that the run does not draw have the attribute kUntouched.
ConsoleState ModelOfReport(const Window& window, const std::string& report, int row, int column,
                           const std::vector<std::pair<int, std::string>>& rows_before) {
  ConsoleState model;
  BeginConsole(model, window.columns, window.rows, row, column, ConsoleOutput::kDisplay);
  for (ConsoleCell& cell : model.cells) cell.attribute = kUntouched;
  for (const auto& [r, text] : rows_before) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      model.cells[static_cast<std::size_t>((r - 1) * window.columns) + i].glyph =
          static_cast<unsigned char>(text[i]);
    }
  }
  std::string statement;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report.compare(i, 2, "\r\n") == 0) {
      PutConsoleItem(model, statement);
      PutConsoleLineEnd(model);
      statement.clear();
      ++i;
    } else {
      statement += report[i];
    }
  }
  return model;
}

// Every cell of the window against the model: its character, and its whole
// attribute (the bits outside the colours too): the model's colours where
// the run drew, `laid` (what the cells held before the run) elsewhere.
void ExpectCellsOf(const Window& window, const ConsoleState& model, WORD laid = 0x07) {
  const std::vector<CHAR_INFO> cells = window.Cells();
  for (int r = 1; r <= window.rows; ++r) {
    std::wstring expected;
    for (int c = 1; c <= window.columns; ++c) {
      const ConsoleCell& cell =
          model.cells[static_cast<std::size_t>((r - 1) * window.columns + (c - 1))];
      expected += ShownCharacter(cell.glyph);
      const CHAR_INFO& shown = window.Cell(cells, r, c);
      const WORD attribute = cell.attribute == kUntouched ? laid : (cell.attribute & 0x7F);
      EXPECT_EQ(shown.Attributes, attribute) << "row " << r << ", column " << c;
    }
    EXPECT_EQ(window.Row(cells, r), expected) << "row " << r;
  }
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(window.output, &after);
  EXPECT_EQ(after.dwCursorPosition.Y - window.info.srWindow.Top + 1, model.row);
  EXPECT_EQ(after.dwCursorPosition.X - window.info.srWindow.Left + 1,
            std::min(model.column, model.width));
}

// The example host in "H", or "H" with none of the host's files, in a
// scratch directory, for a run started there.
const HostLayout kExample = {.home_directory = "H"};
const HostLayout kNoHostFiles = {.home_directory = "H",
                                 .caller_file = kNoFile,
                                 .configuration = kNoFile,
                                 .user_control_file = kNoFile,
                                 .hand_off_file = kNoFile};

class ConsoleInPane : public ::testing::Test {
 protected:
  // A fresh scratch directory with the example host in "H".
  void MakeExampleHost() { host_.emplace(kExample); }
  // The scratch directory of the example host, or of one without files.
  const std::string& Root() const { return host_ ? host_->root() : no_host_.root(); }

  std::optional<HostDirectory> host_;
  const HostDirectory no_host_{kNoHostFiles};
  const Window window_;
};

// The window is as wide as the tmux pane that run_in_pane.sh made.
TEST_F(ConsoleInPane, TheWindowIsThePanesWidth) {
  const char* columns = std::getenv("KELVRN_PANE_COLUMNS");
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(window_.columns, std::atoi(columns));
  EXPECT_EQ(window_.rows, 25);
}

TEST_F(ConsoleInPane, TheReportDrawnWhereTheCursorStood) {
  MakeExampleHost();
  ASSERT_GE(window_.columns, 80);
  ASSERT_GE(window_.rows, 20);
  // The console's own colours are not the run's: the run draws in the PC's
  // light grey on black and leaves the console's attribute at that.
  window_.Lay(0x1E, 3, 1);
  CONSOLE_CURSOR_INFO cursor_before{};
  GetConsoleCursorInfo(window_.output, &cursor_before);
  ASSERT_EQ(RunInThisConsole("h", Root()), 0u);

  ExpectCellsOf(
      window_,
      ModelOfReport(window_, FullReport("H", "MARY JONES", "", " 11 ", "ANNA BERG"), 3, 1, {}));
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(window_.output, &after);
  EXPECT_EQ(after.wAttributes, 0x07);
  CONSOLE_CURSOR_INFO cursor_after{};
  GetConsoleCursorInfo(window_.output, &cursor_after);
  EXPECT_EQ(cursor_after.bVisible, cursor_before.bVisible);
}

// From the last row of the window: rows 1 to R-1 scroll, row R stays.
TEST_F(ConsoleInPane, TheLastRowStaysWhenTheViewportScrolls) {
  MakeExampleHost();
  window_.Lay(0x07, 1, 1);
  std::vector<std::pair<int, std::string>> marks;
  for (int r = 1; r <= window_.rows; ++r) {
    const std::string mark = "row " + std::to_string(r);
    window_.Write(r, 1, std::wstring(mark.begin(), mark.end()), 0x07);
    marks.emplace_back(r, mark);
  }
  SetConsoleCursorPosition(window_.output, window_.At(window_.rows, 1));
  ASSERT_EQ(RunInThisConsole("h", Root()), 0u);
  const ConsoleState model = ModelOfReport(
      window_, FullReport("H", "MARY JONES", "", " 11 ", "ANNA BERG"), window_.rows, 1, marks);
  ExpectCellsOf(window_, model);
  const std::wstring last_mark = L"row " + std::to_wstring(window_.rows);
  EXPECT_EQ(window_.Row(window_.Cells(), window_.rows).substr(0, last_mark.size()), last_mark);
}

// The failure screen in blinking light cyan: the console has no blinking,
// and its bit 7 would be a bright background, so the cells are plain light
// cyan on black; the lines after it light grey.
TEST_F(ConsoleInPane, TheFailureScreenWithoutABrightBackground) {
  window_.Lay(0x07, 10, 5);
  ASSERT_EQ(RunInThisConsole("h", Root()), 0u);
  const std::vector<CHAR_INFO> cells = window_.Cells();
  const std::wstring lines[] = {L"*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***", L"",
                                L"   Error opening H\\GTUSER.BBS",
                                L"   Please refer to the documentation for help!"};
  for (int r = 1; r <= window_.rows; ++r) {
    const std::wstring text = r <= 4 ? lines[r - 1] : L"";
    EXPECT_EQ(window_.Row(cells, r), text + std::wstring(window_.columns - text.size(), L' '))
        << "row " << r;
    for (int c = 1; c <= window_.columns; ++c) {
      const bool grey = (r == 3 || r == 4) && c <= static_cast<int>(text.size());
      EXPECT_EQ(window_.Cell(cells, r, c).Attributes & 0xFF, grey ? 0x07 : 0x0B)
          << "row " << r << ", column " << c;
    }
  }
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(window_.output, &after);
  EXPECT_EQ(after.dwCursorPosition.Y - window_.info.srWindow.Top + 1, 5);
  EXPECT_EQ(after.dwCursorPosition.X - window_.info.srWindow.Left + 1, 1);
  EXPECT_EQ(after.wAttributes, 0x07);
}

// Attribute 7 at start, whatever the console had: its own attribute and its
// cells in other colours, reverse video or underscored. Every cell the run
// draws, and every row its scrolling brings in, is 07h and nothing else;
// the cells it does not draw keep theirs; the console's attribute is 07h
// after the run, as the run leaves it.
TEST_F(ConsoleInPane, TheReportInLightGreyOnBlackWhateverTheConsoleHad) {
  MakeExampleHost();
  const WORD kReverseVideo = 0x4000;  // COMMON_LVB_REVERSE_VIDEO
  const WORD kUnderscore = 0x8000;    // COMMON_LVB_UNDERSCORE
  const WORD kGrid = 0x0C00;          // COMMON_LVB_GRID_LVERTICAL | _RVERTICAL
  const WORD attributes[] = {
      0x4E,                  // yellow on red
      0x00,                  // black on black
      0xF0,                  // black on bright white
      kReverseVideo | 0x07,  // reverse video
      kUnderscore | 0x1E,    // underscored yellow on blue
      kGrid | 0xCE,          // grid lines, yellow on light red
  };
  for (const WORD own : attributes) {
    // From row 3, and from the last row, where the viewport scrolls.
    for (const int row : {3, window_.rows}) {
      SCOPED_TRACE(::testing::Message()
                   << "attribute " << std::hex << own << std::dec << ", row " << row);
      MakeExampleHost();
      window_.Lay(own, row, 1, own);
      CONSOLE_CURSOR_INFO cursor_before{};
      GetConsoleCursorInfo(window_.output, &cursor_before);
      ASSERT_EQ(RunInThisConsole("h", Root()), 0u);
      ExpectCellsOf(window_,
                    ModelOfReport(window_, FullReport("H", "MARY JONES", "", " 11 ", "ANNA BERG"),
                                  row, 1, {}),
                    own);
      CONSOLE_SCREEN_BUFFER_INFO after{};
      GetConsoleScreenBufferInfo(window_.output, &after);
      EXPECT_EQ(after.wAttributes, 0x07);
      CONSOLE_CURSOR_INFO cursor_after{};
      GetConsoleCursorInfo(window_.output, &cursor_after);
      EXPECT_EQ(cursor_after.bVisible, cursor_before.bVisible);
      EXPECT_EQ(cursor_after.dwSize, cursor_before.dwSize);
    }
  }
}

// The glyphs of bytes below 20h and of code page 437's letters and box
// drawing, in a caller's name, as their characters (kShownGlyphs).
TEST_F(ConsoleInPane, TheGlyphsOfControlBytesAndBoxDrawing) {
  MakeExampleHost();
  const std::string first =
      "A\x01\x02\x03"
      "B";
  const std::string last =
      "\x04\x05\x06\x08\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1B\x7F\x80\x82\xB3\xC4"
      "\xDB\xE1\xFE";
  WriteBytes(host_->File("gtuser.bbs"), "1 " + first + " " + last + " A B C D 1 2 E\r\n");
  window_.Lay(0x07, 2, 1);
  ASSERT_EQ(RunInThisConsole("h", Root()), 0u);
  // No record of the example's 13 matches.
  const ConsoleState model = ModelOfReport(
      window_, FullReport("H", first + " " + last, "", " 13 ", "ANNA BERG"), 2, 1, {});
  ExpectCellsOf(window_, model);
  // The caller's row as written out, whatever the model says.
  const std::wstring caller_row = window_.Row(window_.Cells(), 6);
  EXPECT_EQ(caller_row.substr(0, 34 + 5),
            L" The Caller online is ......... : A\u263A\u263B\u2665B");
}

// Where a tab leaves the cursor by the rule of 09h, for a row `width` columns
// wide (at least 8) and the tab printed in column c: the next tab stop t =
// 8 * floor((c - 1) / 8) + 9 when it is at most W + 1 (W + 1: the line
// full); otherwise column 9 of the next row, the blanks having gone on past
// the row's end into its columns 1 to 8.
struct TabEnd {
  int rows_down;  // 0 or 1
  int column;
};
TabEnd ExpectedTab(int width, int column) {
  const int stop = (column - 1) / 8 * 8 + 9;
  return stop <= width + 1 ? TabEnd{0, stop} : TabEnd{1, 9};
}

// A tab in the caller's name a little before the row's end: on a window
// whose width is not a multiple of 8 (run_in_pane.sh -x 100, -x 132) the
// blanks go on in the next row and the Z after the tab lands in its column
// 9; on 80 columns the tab fills the row and the Z starts the next.
TEST_F(ConsoleInPane, TheTabAtTheRowsEnd) {
  MakeExampleHost();
  ASSERT_GE(window_.columns, 80);
  // The name starts a row of its own (it does not fit after its label), its
  // tab in column W - 3.
  const int tab_column = window_.columns - 3;
  const std::string first(40, 'A');
  const std::string last = std::string(static_cast<std::size_t>(tab_column - 42), 'B') + "\tZ";
  const std::string caller = first + " " + last;
  ASSERT_GT(34 + static_cast<int>(caller.size()), window_.columns);
  WriteBytes(host_->File("gtuser.bbs"), "1 " + first + " " + last + " A B C D 1 2 E\r\n");
  window_.Lay(0x07, 1, 1);
  ASSERT_EQ(RunInThisConsole("h", Root()), 0u);
  const ConsoleState model =
      ModelOfReport(window_, FullReport("H", caller, "", " 13 ", "ANNA BERG"), 1, 1, {});
  ExpectCellsOf(window_, model);
  // The rule itself, on the rows the console shows: the banner's three
  // rows, the home path's, then the caller's label alone and the name.
  const std::vector<CHAR_INFO> cells = window_.Cells();
  const int name_row = 6;
  ASSERT_EQ(window_.Row(cells, name_row).substr(0, 40), std::wstring(40, L'A'));
  const TabEnd end = ExpectedTab(window_.columns, tab_column);
  const bool z_starts_a_row = end.rows_down == 0 && end.column == window_.columns + 1;
  const int z_row = name_row + end.rows_down + (z_starts_a_row ? 1 : 0);
  const int z_column = z_starts_a_row ? 1 : end.column;
  EXPECT_EQ(window_.Cell(cells, z_row, z_column).Char.UnicodeChar, L'Z')
      << "row " << z_row << ", column " << z_column;
  for (int c = tab_column; c <= window_.columns; ++c) {
    EXPECT_EQ(window_.Cell(cells, name_row, c).Char.UnicodeChar, L' ') << "column " << c;
  }
  if (window_.columns % 8 != 0) {
    EXPECT_EQ(z_row, name_row + 1);
    EXPECT_EQ(z_column, 9);
  }
}

}  // namespace
}  // namespace kelvrn

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  return RUN_ALL_TESTS();
}
