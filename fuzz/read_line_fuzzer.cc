// ReadLine and AtEnd over arbitrary file bytes. The input becomes a file,
// which is opened in Read mode and read line by line until AtEnd; the lines
// must be those that the DOS text line rules give. That is checked without
// reading the bytes again the way ReadLine does: the lines, each followed by
// the line end the rules put after it, must make up the bytes exactly, and
// each line end must be one that the rules take as a line end there.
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

// Puts the lines back together with their line ends and compares them with
// the data (the bytes before the first 1Ah): within a line, NUL bytes of
// the data are dropped; a line end is a carriage return, with the byte
// right after it when that is a line feed, after a line that does not end
// in a line feed (a carriage return right after a line feed stays in the
// line); the last line may end at the end of the data. Returns how many
// bytes of the data the lines and their line ends take, or npos when they
// do not make up its start.
std::size_t RebuiltLength(std::string_view data, const std::vector<Text>& lines) {
  std::size_t at = 0;
  const auto skip_nuls = [&] {
    while (at < data.size() && data[at] == '\0') ++at;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Text& line = lines[i];
    for (const char c : line) {
      skip_nuls();
      if (at == data.size() || data[at] != c) return std::string::npos;
      ++at;
    }
    skip_nuls();
    if (at == data.size()) return i + 1 == lines.size() ? at : std::string::npos;
    if (data[at] != '\r' || (!line.empty() && line.back() == '\n')) return std::string::npos;
    ++at;
    if (at < data.size() && data[at] == '\n') ++at;
  }
  return at;
}

// True when the data from `at` on holds more than the longest line's
// length of line bytes (NULs not counted) before a line end.
bool NextLineTooLong(std::string_view data, std::size_t at) {
  std::size_t count = 0;
  char last = '\0';
  for (std::size_t i = at; i < data.size(); ++i) {
    if (data[i] == '\0') continue;
    if (data[i] == '\r' && last != '\n') return false;
    if (++count > static_cast<std::size_t>(kLongestLine)) return true;
    last = data[i];
  }
  return false;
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_bytes, std::size_t size) {
  using namespace kelvrn;
  using namespace kelvrn::fuzz;
  const std::string path = WriteInput(data_bytes, size);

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
  std::string_view data(reinterpret_cast<const char*>(data_bytes), size);
  data = data.substr(0, data.find('\x1a'));
  const std::size_t rebuilt = RebuiltLength(data, lines);
  Require(rebuilt != std::string::npos, "the lines and their line ends make up the data");
  if (!failure) {
    Require(past_end_refused, "ReadLine after the end fails");
    Require(rebuilt == data.size(), "the lines take the data to its end");
    return 0;
  }
  RequireKind(*failure, {FailureKind::kIllegalArgument, FailureKind::kOutOfMemory},
              "AtEnd and ReadLine until AtEnd");
  if (failure->kind() == FailureKind::kIllegalArgument) {
    Require(NextLineTooLong(data, rebuilt),
            "illegal argument only for the first line longer than 32,766 bytes");
  }
  return 0;
}
