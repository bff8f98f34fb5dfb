// Print statements: every line the system shows or writes goes through
// PrintText, PrintLine and PrintIntegerLine. A statement prints to the
// console unless SelectOutput (text files) routed it to a file channel; its
// line end, or a Failure that cuts it short, sends it back to the console.
// On the console a statement reaches the output whole or not at all: when
// memory runs out while the console takes it in, the console goes back to
// where it stood before the statement began and std::bad_alloc goes on, so
// that the failure screen follows the lines printed whole.
//
// The console side also holds the operations of the failure screen:
// SetTextColour, ClearScreen and SoundBell.
#ifndef KELVRN_SERVICES_PRINTED_OUTPUT_H_
#define KELVRN_SERVICES_PRINTED_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "services/text_values.h"

namespace kelvrn {

// Takes over the console at the start of the run: its size, the cursor
// where the display has it (or standard output as a byte stream when it is
// not a terminal), attribute 7, output column 1. A terminal that takes no
// escape sequences (TERM=dumb) gets the byte stream's lines in its width and
// character set, and is never asked where its cursor is. Called once, before
// the first print.
void StartConsole();

// Leaves the display usable at the end of the run: every pending byte
// written, default attributes, the whole screen as scrolling region, the
// cursor visible and where the run left it. Safe to call more than once.
void EndConsole();

// The printed form of an integer: a blank or a minus sign, the digits of the
// absolute value, one blank ("-32768 " , " 0 ").
std::string PrintedInteger(std::int32_t value);

// Prints the text as one item; the statement goes on.
void PrintText(const Text& text);

// Prints the text as one item, then the line end; ends the statement.
void PrintLine(const Text& text);

// Prints the value's printed form as one item, then the line end; ends the
// statement. The record index may exceed 16 bits, so the value is 32-bit;
// every 16-bit value prints exactly as before.
void PrintIntegerLine(std::int32_t value);

// What takes the bytes of a statement routed to a file channel: the file
// channel's own writer, which the text files register when they route a
// statement (SelectOutput). It may raise a Failure.
using StatementSink = void (*)(int channel, std::string_view bytes);

// Routes the current statement to an open file channel (used by
// SelectOutput only): its bytes, in order, go to `sink` with that channel.
void RouteStatement(int channel, StatementSink sink);

// Sends the destination back to the console (the failure report does this
// when it catches a failure).
void CancelRouting();

// Foreground 0 to 31 (16 and up blink), background 0 to 7 or -1 to keep the
// current one. Only the attribute for later output changes.
void SetTextColour(int foreground, int background = -1);

// Every cell of the screen becomes a blank in the current attribute; the
// cursor goes to row 1, column 1. Nothing is written when redirected.
void ClearScreen();

// Writes the bell character (07h) to standard output.
void SoundBell();

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_PRINTED_OUTPUT_H_
