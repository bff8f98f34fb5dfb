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
#include <string>
#include <vector>

#include "platform/terminal.h"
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
using testing::Wide;
namespace screen = testing::screen;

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
  // Every cell blank in light grey on black, the console's own attribute
  // set to `own`, the cursor placed.
  void Lay(WORD own, int row, int column) const {
    for (int r = 1; r <= rows; ++r) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(columns), At(r, 1), &done);
      FillConsoleOutputAttribute(output, 0x07, static_cast<DWORD>(columns), At(r, 1), &done);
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
ConsoleState ModelOfReport(const Window& window, const std::string& report, int row, int column,
                           const std::vector<std::pair<int, std::string>>& rows_before) {
  ConsoleState model;
  BeginConsole(model, window.columns, window.rows, row, column, ConsoleOutput::kDisplay);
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

void ExpectCellsOf(const Window& window, const ConsoleState& model) {
  const std::vector<CHAR_INFO> cells = window.Cells();
  for (int r = 1; r <= window.rows; ++r) {
    std::wstring expected;
    for (int c = 1; c <= window.columns; ++c) {
      const ConsoleCell& cell =
          model.cells[static_cast<std::size_t>((r - 1) * window.columns + (c - 1))];
      expected += static_cast<wchar_t>(platform::Cp437Character(cell.glyph));
      const CHAR_INFO& shown = window.Cell(cells, r, c);
      EXPECT_EQ(shown.Attributes & 0xFF, cell.attribute & 0x7F) << "row " << r << ", column " << c;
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
  const Window window_;
};

TEST_F(ConsoleInPane, TheReportDrawnWhereTheCursorStood) {
  const HostDirectory host(kExample);
  ASSERT_GE(window_.columns, 80);
  ASSERT_GE(window_.rows, 20);
  // The console's own colours: the run draws in the PC's light grey on
  // black and leaves the console's attribute as it found it.
  window_.Lay(0x1E, 3, 1);
  CONSOLE_CURSOR_INFO cursor_before{};
  GetConsoleCursorInfo(window_.output, &cursor_before);
  ASSERT_EQ(RunInThisConsole("h", host.root()), 0u);

  ExpectCellsOf(
      window_,
      ModelOfReport(window_, FullReport("H", "MARY JONES", "", " 11 ", "ANNA BERG"), 3, 1, {}));
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(window_.output, &after);
  EXPECT_EQ(after.wAttributes, 0x1E);
  CONSOLE_CURSOR_INFO cursor_after{};
  GetConsoleCursorInfo(window_.output, &cursor_after);
  EXPECT_EQ(cursor_after.bVisible, cursor_before.bVisible);
}

// From the last row of the window: rows 1 to R-1 scroll, row R stays.
TEST_F(ConsoleInPane, TheLastRowStaysWhenTheViewportScrolls) {
  const HostDirectory host(kExample);
  window_.Lay(0x07, 1, 1);
  std::vector<std::pair<int, std::string>> marks;
  for (int r = 1; r <= window_.rows; ++r) {
    const std::string mark = "row " + std::to_string(r);
    window_.Write(r, 1, std::wstring(mark.begin(), mark.end()), 0x07);
    marks.emplace_back(r, mark);
  }
  SetConsoleCursorPosition(window_.output, window_.At(window_.rows, 1));
  ASSERT_EQ(RunInThisConsole("h", host.root()), 0u);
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
  const HostDirectory host(kNoHostFiles);
  window_.Lay(0x07, 10, 5);
  ASSERT_EQ(RunInThisConsole("h", host.root()), 0u);
  const std::vector<CHAR_INFO> cells = window_.Cells();
  const std::wstring lines[] = {
      Wide(screen::kFailureHeading), L"",
      Wide(screen::kErrorOpening + std::string("H") + screen::kCallerFile),
      Wide(screen::kFailureClosing)};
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

}  // namespace
}  // namespace kelvrn

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  return RUN_ALL_TESTS();
}
