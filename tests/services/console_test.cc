// The console in memory: cells, cursor, viewport scrolling, the control
// bytes, the fit rule of a printed item, and the redirected byte stream.
#include "services/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/report_screens.h"

namespace kelvrn {
namespace {

ConsoleState Display(int width, int height, int row = 1, int column = 1) {
  ConsoleState console;
  BeginConsole(console, width, height, row, column, ConsoleOutput::kDisplay);
  return console;
}

ConsoleState Redirected() {
  ConsoleState console;
  BeginConsole(console, 80, 25, 1, 1, ConsoleOutput::kRedirected);
  return console;
}

// The cell at row, column (from 1): rows of `width` cells, row 1 first.
const ConsoleCell& ConsoleCellAt(const ConsoleState& console, int row, int column) {
  return console.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(console.width) +
                       static_cast<std::size_t>(column - 1)];
}

// The glyphs of a row, all W of them.
std::string Row(const ConsoleState& console, int row) {
  std::string text;
  for (int column = 1; column <= console.width; ++column) {
    text += static_cast<char>(ConsoleCellAt(console, row, column).glyph);
  }
  return text;
}

// A row as the text printed on it, blanks after it dropped.
std::string Shown(const ConsoleState& console, int row) {
  std::string text = Row(console, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A print statement on the console: the items, then the line end.
void Statement(ConsoleState& console, std::initializer_list<std::string> items) {
  for (const std::string& item : items) PutConsoleItem(console, item);
  PutConsoleLineEnd(console);
}

void FillRow(ConsoleState& console, int row, char glyph) {
  for (int column = 1; column <= console.width; ++column) {
    console.cells[static_cast<std::size_t>((row - 1) * console.width + column - 1)] = {
        static_cast<unsigned char>(glyph), kDefaultAttribute};
  }
}

TEST(ConsolePrinting, WorkedExamples) {
  ConsoleState console = Display(80, 25);
  const std::string label33 = testing::screen::kRecordNumberLabel;
  const std::string label34 = testing::screen::kHomePathLabel;
  const std::string text50(50, 'x');
  Statement(console, {label33, " 0 "});
  EXPECT_EQ(Shown(console, 1), label33 + " 0");
  EXPECT_EQ(ConsoleCellAt(console, 1, 36).glyph, ' ');  // the integer's trailing blank
  EXPECT_EQ(console.row, 2);
  EXPECT_EQ(console.column, 1);

  // The 50-byte text does not fit the 46 columns left: a line of its own.
  Statement(console, {label34, text50});
  EXPECT_EQ(Row(console, 2), label34 + std::string(46, ' '));
  EXPECT_EQ(Shown(console, 3), text50);
  EXPECT_EQ(console.row, 4);
  EXPECT_EQ(console.column, 1);
}

TEST(ConsolePrinting, FitRuleAndRightEdge) {
  struct Case {
    const char* what;
    int prefix;  // bytes printed before the item, from column 1 of row 1
    int length;  // the item
    int item_row, item_column;
    int cursor_row, cursor_column;  // after the item
  };
  const Case cases[] = {
      {"W bytes fill the row, the line is full", 0, 80, 1, 1, 1, 81},
      {"W+1 bytes: the last one starts the next row", 0, 81, 1, 1, 2, 2},
      {"an item longer than a line from column 1", 0, 200, 1, 1, 3, 41},
      {"an item that exactly fits the rest", 30, 50, 1, 31, 1, 81},
      {"one byte more: a line end first", 30, 51, 2, 1, 2, 52},
      {"a full line and a non-empty item", 80, 1, 2, 1, 2, 2},
      {"a full line and an empty item", 80, 0, 1, 81, 1, 81},
      {"an empty item at a later column", 10, 0, 1, 11, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleState console = Display(80, 25);
    PutConsoleItem(console, std::string(static_cast<std::size_t>(c.prefix), 'p'));
    PutConsoleItem(console, std::string(static_cast<std::size_t>(c.length), 'i'));
    EXPECT_EQ(console.row, c.cursor_row);
    EXPECT_EQ(console.column, c.cursor_column);
    if (c.length > 0) {
      EXPECT_EQ(ConsoleCellAt(console, c.item_row, c.item_column).glyph, 'i');
      if (c.item_column > 1) {
        EXPECT_EQ(ConsoleCellAt(console, c.item_row, c.item_column - 1).glyph, 'p');
      }
    }
  }
}

TEST(ConsolePrinting, LineEndAfterAFullRowMakesNoBlankRow) {
  ConsoleState console = Display(80, 25);
  Statement(console, {std::string(80, 'a')});
  Statement(console, {"b"});
  Statement(console, {""});  // an empty line
  Statement(console, {"c"});
  EXPECT_EQ(Shown(console, 1), std::string(80, 'a'));
  EXPECT_EQ(Shown(console, 2), "b");
  EXPECT_EQ(Shown(console, 3), "");
  EXPECT_EQ(Shown(console, 4), "c");
  EXPECT_EQ(console.row, 5);
}

TEST(ConsoleScrolling, OnlyTheViewportScrolls) {
  ConsoleState console = Display(10, 5);
  FillRow(console, 5, 'S');  // the last row, outside the viewport
  for (const char* line : {"one", "two", "three", "four", "five"}) Statement(console, {line});
  SetConsoleAttribute(console, 0x1E);
  Statement(console, {"six"});
  EXPECT_EQ(Shown(console, 1), "four");
  EXPECT_EQ(Shown(console, 2), "five");
  EXPECT_EQ(Shown(console, 3), "six");
  EXPECT_EQ(Shown(console, 4), "");
  EXPECT_EQ(Row(console, 5), std::string(10, 'S'));
  EXPECT_EQ(console.row, 4);
  // The blank row that scrolling brings in takes the current attribute.
  EXPECT_EQ(ConsoleCellAt(console, 4, 10).attribute, 0x1E);
  EXPECT_EQ(ConsoleCellAt(console, 3, 10).attribute, kDefaultAttribute);
  int scrolls = 0;
  for (const ConsoleChange& change : console.changes) {
    if (change.kind == ConsoleChangeKind::kScrollViewport) ++scrolls;
    if (change.kind == ConsoleChangeKind::kGlyphs) {
      EXPECT_LT(change.row, 5);
    }
  }
  EXPECT_EQ(scrolls, 3);
}

TEST(ConsoleScrolling, ACursorStartingOnTheLastRow) {
  ConsoleState console = Display(10, 5, 5, 3);
  EXPECT_EQ(console.row, 4);
  EXPECT_EQ(console.column, 3);
  FillRow(console, 4, 'x');
  FillRow(console, 5, 'S');
  // Moving the cursor draws nothing, so nothing scrolls yet.
  PutConsoleByte(console, 0x1C);
  EXPECT_TRUE(console.changes.empty());
  EXPECT_EQ(Row(console, 4), std::string(10, 'x'));
  PutConsoleItem(console, "A");
  ASSERT_EQ(console.changes.size(), 2u);
  EXPECT_EQ(console.changes[0].kind, ConsoleChangeKind::kScrollViewport);
  EXPECT_EQ(Row(console, 3), std::string(10, 'x'));
  EXPECT_EQ(Row(console, 4), "   A      ");
  EXPECT_EQ(Row(console, 5), std::string(10, 'S'));
  // Once only.
  PutConsoleItem(console, "B");
  EXPECT_EQ(Row(console, 4), "   AB     ");
}

TEST(ConsoleControls, CursorMovesAndNewLines) {
  struct Case {
    unsigned char byte;
    int row, column;        // before, on a 10 x 5 console
    int to_row, to_column;  // after
  };
  const Case cases[] = {
      {0x07, 2, 3, 2, 3},   {0x0A, 2, 3, 3, 1},  {0x0D, 2, 11, 3, 1},  {0x0B, 3, 7, 1, 1},
      {0x1C, 2, 3, 2, 4},   {0x1C, 2, 10, 3, 1}, {0x1C, 4, 10, 4, 10}, {0x1C, 5, 3, 5, 4},
      {0x1C, 5, 10, 5, 10}, {0x1C, 2, 11, 3, 1}, {0x1D, 2, 3, 2, 2},   {0x1D, 2, 1, 1, 10},
      {0x1D, 1, 1, 1, 1},   {0x1D, 5, 1, 5, 1},  {0x1D, 2, 11, 2, 10}, {0x1E, 2, 3, 1, 3},
      {0x1E, 1, 3, 1, 3},   {0x1E, 5, 3, 5, 3},  {0x1F, 2, 3, 3, 3},   {0x1F, 4, 3, 4, 3},
      {0x1F, 5, 3, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "byte " << int{c.byte} << " at " << c.row << "," << c.column);
    ConsoleState console = Display(10, 5);
    console.row = c.row;
    console.column = c.column;
    PutConsoleByte(console, c.byte);
    EXPECT_EQ(console.row, c.to_row);
    EXPECT_EQ(console.column, c.to_column);
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(Shown(console, row), "");
  }
  ConsoleState console = Display(10, 5);
  PutConsoleByte(console, 0x07);
  ASSERT_EQ(console.changes.size(), 1u);
  EXPECT_EQ(console.changes[0].kind, ConsoleChangeKind::kBell);
}

TEST(ConsoleControls, Tab) {
  struct Case {
    int width, column, to_row, to_column;
  };
  const Case cases[] = {
      {80, 1, 1, 9},   {80, 8, 1, 9},    {80, 9, 1, 17}, {80, 78, 1, 81},  // 81: full, 8 x 10 + 1
      {80, 81, 2, 9},  {75, 73, 2, 9},                                     // on past the row's end
      {100, 97, 2, 9}, {132, 131, 2, 9}, {5, 1, 1, 6},  // a row narrower than a tab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << c.width << ", column " << c.column);
    ConsoleState console = Display(c.width, 5);
    PutConsoleItem(console, std::string(static_cast<std::size_t>(c.column - 1), 'x'));
    SetConsoleAttribute(console, 0x1E);
    PutConsoleByte(console, 0x09);
    EXPECT_EQ(console.row, c.to_row);
    EXPECT_EQ(console.column, c.to_column);
    // The tab wrote blanks in the current attribute.
    const int last_blank = std::min(console.column, console.width + 1) - 1;
    EXPECT_EQ(ConsoleCellAt(console, console.row, last_blank).attribute, 0x1E);
  }
}

// Where a tab leaves the cursor, from the rule of 09h alone, for a row W
// columns wide (W at least 8) and a cursor in column c (W + 1: a full line)
// of row r: the next tab stop after c is t = 8 * floor((c - 1) / 8) + 9. When
// t is at most W + 1 the blanks fill columns c to t - 1 and the cursor stands
// at t (W + 1 being a full line). Otherwise the blank after column W finds
// the line full and starts the next row, and the blanks go on in its
// columns 1 to 8: the cursor stands at column 9 there. A full line (c = W +
// 1) starts the next row at once: blanks 1 to 8.
struct TabEnd {
  int row, column;
  int first_blank;  // on row r: columns first_blank..last_blank
  int last_blank;
  int next_row_blanks;  // columns 1..next_row_blanks of row r + 1
};

TabEnd ExpectedTab(int width, int row, int column) {
  if (column <= width) {
    const int stop = (column - 1) / 8 * 8 + 9;
    if (stop <= width + 1) return {row, stop, column, stop - 1, 0};
    return {row + 1, 9, column, width, 8};
  }
  return {row + 1, 9, 0, -1, 8};
}

// Every width from 8 to 140 (80 and the 100 and 132 columns of wide text
// modes among them), every cursor column 1 to W + 1, on a row inside the
// viewport and on its bottom row, where a new line scrolls: the cursor,
// every cell of the screen, and where a Z printed after the tab lands.
TEST(ConsoleControls, TabAtEveryWidth) {
  constexpr int kHeight = 6;  // viewport rows 1 to 5
  constexpr int kBottom = kHeight - 1;
  constexpr unsigned char kTabAttribute = 0x1E;
  for (int width = 8; width <= 140; ++width) {
    for (const int row : {2, kBottom}) {
      for (int column = 1; column <= width + 1; ++column) {
        SCOPED_TRACE(::testing::Message()
                     << "W " << width << ", row " << row << ", column " << column);
        ConsoleState console = Display(width, kHeight);
        for (int r = 1; r <= kHeight; ++r) FillRow(console, r, static_cast<char>('a' + r - 1));
        console.row = row;
        console.column = column;
        SetConsoleAttribute(console, kTabAttribute);
        PutConsoleBytes(console, "\tZ");

        // The expected screen as rows counted on from row 1 without
        // scrolling: rows 1 to R - 1 as they were, rows past R - 1 blank in
        // the current attribute (they come in by scrolling).
        const TabEnd end = ExpectedTab(width, row, column);
        std::vector<std::vector<ConsoleCell>> rows(kBottom + 3);
        for (int r = 1; r <= kBottom + 2; ++r) {
          rows[static_cast<std::size_t>(r)].assign(
              static_cast<std::size_t>(width) + 1,
              r <= kBottom ? ConsoleCell{static_cast<unsigned char>('a' + r - 1), kDefaultAttribute}
                           : ConsoleCell{' ', kTabAttribute});
        }
        auto put = [&](int r, int c, unsigned char glyph) {
          rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {glyph, kTabAttribute};
        };
        for (int c = end.first_blank; c <= end.last_blank; ++c) put(row, c, ' ');
        for (int c = 1; c <= end.next_row_blanks; ++c) put(row + 1, c, ' ');
        // The Z at the cursor, or at column 1 of the next row when the tab
        // left the line full.
        const bool z_wraps = end.column == width + 1;
        const int z_row = z_wraps ? end.row + 1 : end.row;
        const int z_column = z_wraps ? 1 : end.column;
        put(z_row, z_column, 'Z');
        // Rows past R - 1 scrolled the viewport up as many rows.
        const int shift = std::max(0, z_row - kBottom);

        EXPECT_EQ(console.row, z_row - shift);
        EXPECT_EQ(console.column, z_column + 1);
        for (int r = 1; r <= kHeight; ++r) {
          for (int c = 1; c <= width; ++c) {
            const ConsoleCell expected =
                r == kHeight
                    ? ConsoleCell{static_cast<unsigned char>('a' + r - 1), kDefaultAttribute}
                    : rows[static_cast<std::size_t>(r) + static_cast<std::size_t>(shift)]
                          [static_cast<std::size_t>(c)];
            const ConsoleCell& cell = ConsoleCellAt(console, r, c);
            ASSERT_EQ(cell.glyph, expected.glyph) << "row " << r << ", column " << c;
            ASSERT_EQ(cell.attribute, expected.attribute) << "row " << r << ", column " << c;
          }
        }
      }
    }
  }
}

TEST(ConsoleControls, FormFeedClearsTheViewportOnly) {
  ConsoleState console = Display(10, 5);
  for (int row = 1; row <= 5; ++row) FillRow(console, row, 'x');
  console.row = 3;
  console.column = 4;
  SetConsoleAttribute(console, 0x47);
  PutConsoleByte(console, 0x0C);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(Row(console, row), std::string(10, ' '));
  EXPECT_EQ(ConsoleCellAt(console, 4, 10).attribute, 0x47);
  EXPECT_EQ(Row(console, 5), std::string(10, 'x'));
  EXPECT_EQ(console.row, 1);
  EXPECT_EQ(console.column, 1);
}

TEST(ConsoleControls, EveryOtherByteIsAGlyph) {
  std::string glyphs;
  for (int b = 0; b < 256; ++b) {
    const bool control = b == 0x07 || b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C ||
                         b == 0x0D || (b >= 0x1C && b <= 0x1F);
    if (!control) glyphs += static_cast<char>(b);
  }
  ASSERT_EQ(glyphs.size(), 246u);
  ConsoleState console = Display(246, 3);
  PutConsoleBytes(console, glyphs);
  EXPECT_EQ(Row(console, 1), glyphs);
  EXPECT_EQ(console.column, 247);
}

TEST(ConsoleScreen, ClearScreenBlanksEveryRow) {
  ConsoleState console = Display(10, 5);
  for (int row = 1; row <= 5; ++row) FillRow(console, row, 'x');
  console.row = 4;
  SetConsoleAttribute(console, TextAttribute(27, 0, console.attribute));
  ClearConsoleScreen(console);
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(Row(console, row), std::string(10, ' '));
    EXPECT_EQ(ConsoleCellAt(console, row, 1).attribute, 0x8B);
  }
  EXPECT_EQ(console.row, 1);
  EXPECT_EQ(console.column, 1);

  ConsoleState redirected = Redirected();
  PutConsoleItem(redirected, "abc");
  ClearConsoleScreen(redirected);
  EXPECT_EQ(redirected.stream, "abc");
  EXPECT_EQ(redirected.output_column, 4);
}

TEST(ConsoleScreen, TextAttributes) {
  EXPECT_EQ(TextAttribute(27, 0, 0x07), 0x8B);  // blinking light cyan on black
  EXPECT_EQ(TextAttribute(7, -1, 0x8B), 0x07);  // light grey, background kept
  EXPECT_EQ(TextAttribute(7, -1, 0x1E), 0x17);
  EXPECT_EQ(TextAttribute(16, 7, 0x07), 0xF0);
  EXPECT_EQ(TextAttribute(14, 1, 0x07), 0x1E);
}

// Drawing runs of glyphs at once must give what drawing byte by byte gives:
// the same cells, cursor and change list.
TEST(ConsoleFastPath, SameAsByteByByte) {
  std::mt19937 random(1234);
  const char alphabet[] = {'a',  'b',    '\xC4', '\x7F', '\x01', '\x00', '\t',   '\r',
                           '\n', '\x0B', '\x0C', '\x1C', '\x1D', '\x1E', '\x1F', '\x07'};
  for (int round = 0; round < 600; ++round) {
    // Widths that are and are not multiples of 8, one narrower than a tab.
    const int width = std::array{13, 8, 9, 100, 6, 16}[static_cast<std::size_t>(round % 6)];
    ConsoleState fast = Display(width, 6, 1 + round % 6, 1 + round % width);
    ConsoleState slow = fast;
    for (int statement = 0; statement < 6; ++statement) {
      std::string text;
      const int length = static_cast<int>(random() % 40);
      for (int i = 0; i < length; ++i) {
        // Mostly glyphs, now and then a control byte.
        text += random() % 4 != 0 ? alphabet[random() % 4] : alphabet[random() % sizeof(alphabet)];
      }
      PutConsoleBytes(fast, text);
      for (const char byte : text) PutConsoleByte(slow, static_cast<unsigned char>(byte));
    }
    for (int row = 1; row <= 6; ++row) ASSERT_EQ(Row(fast, row), Row(slow, row)) << round;
    ASSERT_EQ(fast.row, slow.row);
    ASSERT_EQ(fast.column, slow.column);
    ASSERT_EQ(fast.changes.size(), slow.changes.size());
    for (std::size_t i = 0; i < fast.changes.size(); ++i) {
      ASSERT_EQ(fast.changes[i].kind, slow.changes[i].kind);
      ASSERT_EQ(fast.changes[i].row, slow.changes[i].row);
      ASSERT_EQ(fast.changes[i].column, slow.changes[i].column);
      ASSERT_EQ(fast.changes[i].glyphs, slow.changes[i].glyphs);
    }
  }
}

TEST(ConsoleRedirected, ByteStream) {
  struct Case {
    std::string bytes, stream;
    int column;
  };
  const Case cases[] = {
      {"AB\nC", "AB\r\nC", 2},
      {"AB\rC", "AB\r\nC", 2},
      {"A\r\nB", "A\r\n\r\nB", 2},
      {std::string("A\0B", 3), "AB", 3},
      {"A\x0B", "A\x0B", 1},
      {"ABC\x0C", "ABC\x0C", 1},
      {"\x1B[2J\x07", "\x1B[2J\x07", 6},
      {std::string(100, 'w'), std::string(100, 'w'), 101},  // no wrapping
  };
  for (const Case& c : cases) {
    ConsoleState console = Redirected();
    PutConsoleBytes(console, c.bytes);
    EXPECT_EQ(console.stream, c.stream);
    EXPECT_EQ(console.output_column, c.column);
  }
}

TEST(ConsoleRedirected, TabStops) {
  for (int column = 1; column <= 23; ++column) {
    ConsoleState console = Redirected();
    const std::string before(static_cast<std::size_t>(column - 1), 'x');
    PutConsoleBytes(console, before);
    PutConsoleByte(console, 0x09);
    EXPECT_EQ(console.stream, before + "\t");
    EXPECT_EQ(console.output_column, column <= 7 ? 9 : column <= 15 ? 17 : 25) << column;
  }
}

TEST(ConsoleRedirected, FitRuleUsesEightyColumns) {
  ConsoleState console = Redirected();
  const std::string label34 = testing::screen::kHomePathLabel;
  Statement(console, {label34, std::string(46, 'f')});
  Statement(console, {label34, std::string(50, 't')});
  Statement(console, {"\t", std::string(72, 'u')});  // column 9: 72 fit
  Statement(console, {"\t", std::string(73, 'v')});
  EXPECT_EQ(console.stream, label34 + std::string(46, 'f') + "\r\n" + label34 + "\r\n" +
                                std::string(50, 't') + "\r\n\t" + std::string(72, 'u') +
                                "\r\n\t\r\n" + std::string(73, 'v') + "\r\n");
}

TEST(ConsolePlainTerminal, LinesOfTheByteStreamWithTheTerminalsWidth) {
  ConsoleState console;
  BeginConsole(console, 60, 25, 7, 9, ConsoleOutput::kPlainTerminal);
  EXPECT_TRUE(console.redirected);
  EXPECT_EQ(console.output_column, 1);  // the cursor is not asked: column 1
  struct Case {
    std::string bytes, stream;
    int column;
  };
  const Case cases[] = {
      {"AB\nC", "AB\r\nC", 2},   {std::string("A\0B", 3), "AB", 3},
      {"A\x07", "A\x07", 2},                                 // the bell moves nothing on a terminal
      {"A\x0B", "A\x0B", 3},                                 // drawn as its glyph: one column
      {"ABC\x0C", "ABC\x0C", 5}, {"\x1B[2J", "\x1B[2J", 5},  // a glyph like any other byte
      {"xx\t", "xx\t", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    BeginConsole(console, 60, 25, 1, 1, ConsoleOutput::kPlainTerminal);
    PutConsoleBytes(console, c.bytes);
    EXPECT_EQ(console.stream, c.stream);
    EXPECT_EQ(console.output_column, c.column);
  }
  // The fit rule counts the terminal's 60 columns; nothing else breaks a line.
  BeginConsole(console, 60, 25, 1, 1, ConsoleOutput::kPlainTerminal);
  const std::string label34 = testing::screen::kHomePathLabel;
  Statement(console, {label34, std::string(26, 'f')});
  Statement(console, {label34, std::string(27, 't')});
  Statement(console, {std::string(70, 'w')});
  EXPECT_EQ(console.stream, label34 + std::string(26, 'f') + "\r\n" + label34 + "\r\n" +
                                std::string(27, 't') + "\r\n" + std::string(70, 'w') + "\r\n");
  // Clearing and colours write nothing.
  ClearConsoleScreen(console);
  SetConsoleAttribute(console, 0x9B);
  PutConsoleBytes(console, "z");
  EXPECT_EQ(console.stream.back(), 'z');
  EXPECT_TRUE(console.changes.empty());
}

}  // namespace
}  // namespace kelvrn
