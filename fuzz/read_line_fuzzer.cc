// ReadLine and AtEnd over arbitrary file bytes. The input becomes a file,
// which is opened in Read mode and read line by line until AtEnd; the lines
// must be those that the DOS text line rules give, checked against a reading
// of the same bytes done here byte by byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "fuzz_support.h"
#include "services/text_files.h"

namespace kelvrn::fuzz {
namespace {

// Writes the input to a new file of its own, "/tmp/kf" and six random
// characters: a name that holds no byte a DOS name refuses. The caller
// removes it again (libFuzzer ends without running exit handlers, so nothing
// is left for them).
std::string WriteInput(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/kfXXXXXX";
  const int fd = mkstemp(path);
  Require(fd >= 0, "the input file can be written");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    Require(n > 0, "the input file can be written");
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return path;
}

// The lines that the rules give, and whether a line ran past the longest.
struct Reading {
  std::vector<std::string> lines;
  bool too_long = false;
};

// The rules, byte by byte: the data ends at the first 1Ah; NUL bytes are
// dropped; a carriage return ends the line (and a line feed right after it
// is consumed) unless it follows one or more line feeds of the line, in
// which case it stays in the line like the line feeds do.
//
// A NUL between such a line feed and a carriage return is the one case the
// rules leave open (does the carriage return still come "directly after" the
// line feed?); nul_keeps_line_feed picks the reading, and either is accepted.
Reading ReadByTheRules(std::string_view bytes, bool nul_keeps_line_feed) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  Reading reading;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string line;
    bool after_line_feed = false;
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == '\0') {
        if (!nul_keeps_line_feed) after_line_feed = false;
        continue;
      }
      if (c == '\r' && !after_line_feed) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      if (line.size() == static_cast<std::size_t>(kLongestLine)) {
        reading.too_long = true;
        return reading;
      }
      line += c;
      after_line_feed = c == '\n';
    }
    reading.lines.push_back(line);
  }
  return reading;
}

bool StartsWith(const std::vector<Text>& lines, const std::vector<std::string>& expected) {
  if (lines.size() > expected.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != expected[i]) return false;
  }
  return true;
}

void CheckEachLine(const std::vector<Text>& lines, std::size_t input_size) {
  std::size_t total = 0;
  for (const Text& line : lines) {
    Require(line.size() <= static_cast<std::size_t>(kLongestLine),
            "a line is at most 32,766 bytes");
    Require(line.find('\0') == Text::npos, "a line holds no NUL byte");
    Require(line.find('\x1a') == Text::npos, "a line holds no byte 1Ah");
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\r') {
        Require(i > 0 && line[i - 1] == '\n',
                "a carriage return stays in a line only right after a line feed");
      }
    }
    total += line.size();
  }
  Require(total <= input_size, "the lines hold no more bytes than the file");
}

}  // namespace
}  // namespace kelvrn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvrn;
  using namespace kelvrn::fuzz;
  const std::string path = WriteInput(data, size);

  try {
    OpenFile(path, 1, kDefaultRecordLength, OpenMode::kRead);
  } catch (const Failure& failure) {
    RequireKind(failure, {}, "OpenFile of an existing file");
  }
  std::vector<Text> lines;
  std::optional<Failure> failure;
  try {
    while (!AtEnd(1)) lines.push_back(ReadLine(1));
  } catch (const Failure& caught) {
    failure = caught;
  }
  bool past_end_refused = false;
  if (!failure) {
    // At the end the channel stays ended: AtEnd stays true and a further
    // ReadLine is input past end of file.
    try {
      Require(AtEnd(1), "AtEnd stays true once it was true");
      ReadLine(1);
    } catch (const Failure& caught) {
      RequireKind(caught, {FailureKind::kInputPastEndOfFile}, "ReadLine after the end");
      past_end_refused = true;
    }
  }
  // A failed ReadLine leaves the channel open; close it as the end of the
  // run would.
  CloseFile(1);
  unlink(path.c_str());

  CheckEachLine(lines, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading one = ReadByTheRules(bytes, true);
  const Reading other = ReadByTheRules(bytes, false);
  // Either reading of the one open case is accepted.
  const auto matches = [&lines](const Reading& reading, bool too_long) {
    return reading.too_long == too_long && lines == reading.lines;
  };
  if (!failure) {
    Require(past_end_refused, "ReadLine after the end fails");
    Require(matches(one, false) || matches(other, false),
            "the lines are those the line rules give");
    return 0;
  }
  RequireKind(*failure, {FailureKind::kIllegalArgument, FailureKind::kOutOfMemory},
              "AtEnd and ReadLine until AtEnd");
  if (failure->kind() == FailureKind::kIllegalArgument) {
    Require(matches(one, true) || matches(other, true),
            "illegal argument only for the first line longer than 32,766 bytes");
  } else {
    Require(StartsWith(lines, one.lines) || StartsWith(lines, other.lines),
            "the lines before out of memory are those the line rules give");
  }
  return 0;
}
