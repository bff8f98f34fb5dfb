#include "services/printed_output.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "platform/terminal.h"
#include "services/console.h"

namespace kelvrn {
namespace {

// The one console of the run. Until StartConsole takes over the display it
// is the redirected byte stream of an 80 x 25 screen.
ConsoleState console;
platform::TerminalWriter writer;  // its glyphs serve a plain terminal too
// The file channel the current statement is routed to (0: the console), and
// what takes its bytes.
int routed_channel = 0;
StatementSink routed_sink = nullptr;
bool console_ended = false;
// Standard output has refused a write (other than to a reader that has
// gone): the refusal was told on standard error, and nothing more is
// written there.
bool output_refused = false;

// The console as it stood before the print statement under way put its
// first item on it; empty between statements.
std::optional<ConsoleState> statement_start;

// Puts part of the statement under way on the console, so that the
// statement reaches the output whole or not at all: when memory runs out
// while the console holds it, the console goes back to where it stood
// before the statement began, and the failure goes on.
template <typename Put>
void PutOnConsole(Put put) {
  if (!statement_start) statement_start.emplace(console);
  try {
    put();
  } catch (const std::bad_alloc&) {
    console = std::move(*statement_start);
    statement_start.reset();
    throw;
  }
}

// Tells a refusal of standard output once, on standard error: the screen is
// lost, and this line is all that says so.
void NoteOutputResult(const std::string& reason) {
  if (reason.empty() || output_refused) return;
  output_refused = true;
  platform::WriteStandardError("kelvrn: standard output: " + reason + "\n");
}

// Writes what the terminal writer has collected, unless standard output has
// refused a write before.
void WriteTerminalBytes() {
  if (output_refused) {
    platform::DropTerminalBytes(writer);
    return;
  }
  NoteOutputResult(platform::FlushTerminal(writer));
}

// Turns what the console changed into terminal output, the cursor last.
void ShowChanges() {
  const int last_row = console.height;
  for (const ConsoleChange& change : console.changes) {
    switch (change.kind) {
      case ConsoleChangeKind::kGlyphs:
        platform::DrawGlyphs(writer, change.row, change.column, change.attribute, change.glyphs);
        break;
      case ConsoleChangeKind::kScrollViewport:
        platform::ScrollViewport(writer, change.attribute);
        break;
      case ConsoleChangeKind::kClearViewport:
        platform::ClearRows(writer, last_row - 1, change.attribute);
        break;
      case ConsoleChangeKind::kClearScreen:
        platform::ClearRows(writer, last_row, change.attribute);
        break;
      case ConsoleChangeKind::kBell:
        platform::RingBell(writer);
        break;
    }
  }
  console.changes.clear();
  platform::PlaceCursor(writer, console.row, std::min(console.column, console.width));
}

// Writes out what the console holds: one write for all of it.
void Flush() {
  if (console.redirected) {
    if (!output_refused) {
      NoteOutputResult(platform::WriteStandardOutput(
          console.plain_terminal ? platform::PlainTerminalBytes(writer, console.stream)
                                 : console.stream));
    }
    console.stream.clear();
    return;
  }
  ShowChanges();
  WriteTerminalBytes();
}

}  // namespace

void StartConsole() {
  statement_start.reset();
  routed_channel = 0;
  console_ended = false;
  output_refused = false;
  if (!platform::StandardOutputIsTerminal()) {
    // Redirected output does not depend on a terminal it does not go to.
    BeginConsole(console, 80, 25, 1, 1, ConsoleOutput::kRedirected);
    return;
  }
  if (platform::TerminalTakesNoSequences()) {
    // Plain lines, as redirected output has them, in the terminal's width
    // and character set: no sequence, no cursor report, nothing to restore.
    writer = platform::MakeTerminalWriter(platform::TerminalStart{});
    BeginConsole(console, platform::TerminalColumns(), 25, 1, 1, ConsoleOutput::kPlainTerminal);
    return;
  }
  const platform::TerminalStart start = platform::StartTerminal();
  writer = platform::MakeTerminalWriter(start);
  BeginConsole(console, start.columns, start.rows, start.cursor_row, start.cursor_column,
               ConsoleOutput::kDisplay);
}

void EndConsole() {
  if (console_ended || console.redirected) {
    Flush();
    console_ended = true;
    return;
  }
  ShowChanges();
  platform::RestoreTerminal(writer, console.row, std::min(console.column, console.width),
                            console.attribute);
  WriteTerminalBytes();
  platform::EndTerminal();
  console_ended = true;
}

std::string PrintedInteger(std::int32_t value) {
  // The magnitude in 64 bits: -2147483648 has no 32-bit absolute value.
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  std::string printed(1, value < 0 ? '-' : ' ');
  printed += std::to_string(magnitude);
  printed += ' ';
  return printed;
}

void PrintText(const Text& text) {
  if (routed_channel != 0) {
    // A failure of the channel ends the statement: the console again.
    try {
      routed_sink(routed_channel, text);
    } catch (...) {
      routed_channel = 0;
      throw;
    }
    return;
  }
  PutOnConsole([&] { PutConsoleItem(console, text); });
}

void PrintLine(const Text& text) {
  if (routed_channel != 0) {
    // The statement ends here, whether its bytes reach the channel or not.
    const int channel = std::exchange(routed_channel, 0);
    routed_sink(channel, text);
    routed_sink(channel, "\r\n");
    return;
  }
  PutOnConsole([&] {
    PutConsoleItem(console, text);
    PutConsoleLineEnd(console);
  });
  statement_start.reset();
  // Each line goes out as it is printed, before the next file operation: a
  // log or a pipe shows the line as the run reaches it, and a run killed
  // later still leaves it there.
  Flush();
}

void PrintIntegerLine(std::int32_t value) { PrintLine(PrintedInteger(value)); }

void RouteStatement(int channel, StatementSink sink) {
  routed_channel = channel;
  routed_sink = sink;
}

void CancelRouting() { routed_channel = 0; }

void SetTextColour(int foreground, int background) {
  SetConsoleAttribute(console, TextAttribute(foreground, background, console.attribute));
}

void ClearScreen() { ClearConsoleScreen(console); }

void SoundBell() { PutConsoleByte(console, 0x07); }

}  // namespace kelvrn
