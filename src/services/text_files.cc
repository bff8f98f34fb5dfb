#include "services/text_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/ascii.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "services/printed_output.h"

namespace kelvrn {
namespace {

constexpr int kHighestChannel = 255;
constexpr int kDefaultRandomRecordLength = 128;
constexpr int kLongestRecordLength = 32767;  // a 16-bit count
constexpr int kEndOfData = 0x1A;
constexpr int kNoByte = -1;

// One open file.
struct FileChannel {
  bool open = false;
  OpenMode mode = OpenMode::kRead;
  platform::FileHandle file;  // reading modes
  int record_length = 0;
  // Sequential modes: record-length bytes of the file. Reading: `filled`
  // bytes came with the last read and `next` is the next one to take.
  // Writing: `filled` bytes wait to be written.
  std::vector<unsigned char> block;
  std::size_t filled = 0;
  std::size_t next = 0;
  bool ended = false;  // reading: the end of the data has been met
  // The absolute name in lower case, for the check that a file is not
  // written through one channel while another has it open.
  std::string folded_name;
  platform::Replacement replacement;  // writing: the new contents of the file
};

FileChannel channels[kHighestChannel + 1];

[[noreturn]] void Raise(FailureKind kind) { throw Failure(kind); }

// The channel when it is open; null for a free channel or a number outside
// 1 to 255.
FileChannel* OpenChannel(int channel) {
  if (channel < 1 || channel > kHighestChannel || !channels[channel].open) return nullptr;
  return &channels[channel];
}

FileChannel& OpenChannelOrRaise(int channel) {
  FileChannel* open = OpenChannel(channel);
  if (open == nullptr) Raise(FailureKind::kBadFileNameOrNumber);
  return *open;
}

bool IsSequentialInput(OpenMode mode) {
  return mode == OpenMode::kReadShared || mode == OpenMode::kRead;
}

std::string Folded(std::string text) {
  for (char& c : text) {
    c = platform::LowerAscii(c);
  }
  return text;
}

platform::FileRequest RequestOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRandomReadShared:
      return platform::FileRequest::kOpenRecords;
    case OpenMode::kWrite:
      return platform::FileRequest::kOpenForWriting;
    default:
      return platform::FileRequest::kOpenForReading;
  }
}

// The directories that the drive letters stand for (none until MapDrives).
platform::DriveDirectories drive_directories;

// The directory that the last name was found in, with the start and the
// parts that named it: the files of a run lie in one or two directories,
// and a home path spelled in another case would otherwise have every
// directory above it listed again for each file.
std::string last_directory_start;
platform::NameParts last_directory_parts;
std::string last_directory;

platform::FoundName FindOnDisk(const platform::DosName& name, platform::FileRequest request) {
  const platform::DirectoryView disk = platform::DiskDirectoryView(request);
  const platform::NameParts& parts = name.parts;
  const bool same_directory = !parts.empty() && !last_directory.empty() &&
                              name.start == last_directory_start &&
                              std::equal(last_directory_parts.begin(), last_directory_parts.end(),
                                         parts.begin(), parts.end() - 1) &&
                              last_directory_parts.size() == parts.size() - 1;
  platform::FoundName found = same_directory
                                  ? platform::FindDosName({parts.back()}, disk, last_directory)
                                  : platform::FindDosName(parts, disk, name.start);
  if (found.status == platform::LookUpStatus::kFound && !parts.empty()) {
    last_directory_start = name.start;
    last_directory_parts.assign(parts.begin(), parts.end() - 1);
    last_directory = found.directory;
  }
  return found;
}

// The last part of opening, after every check of the name, the channel and
// the record length: finds the name on the disk and makes the mode's
// request. Fills in the file (or the replacement, for a Write channel).
void OpenOnDisk(const platform::DosName& name, OpenMode mode, FileChannel& opened) {
  const platform::FileRequest request = RequestOf(mode);
  const platform::FoundName found = FindOnDisk(name, request);
  switch (found.status) {
    case platform::LookUpStatus::kFound:
      break;
    case platform::LookUpStatus::kFailed:
      throw found.failure;
    case platform::LookUpStatus::kNotListable:
      // A directory that refused its list holds no entry of that exact
      // spelling: the file may be there in another, so nothing is opened
      // or created.
      Raise(FailureKind::kPathFileAccessError);
    default:  // a directory on the way is missing or is not one
      Raise(FailureKind::kPathNotFound);
  }
  switch (mode) {
    case OpenMode::kReadShared:
    case OpenMode::kRead:
      opened.file = platform::OpenRegularFile(found.Path(), platform::MissingFile::kFail, request);
      break;
    case OpenMode::kRandomReadShared:
      opened.file =
          platform::OpenRegularFile(found.Path(), platform::MissingFile::kCreate, request);
      break;
    case OpenMode::kWrite:
      if (found.entry.empty()) Raise(FailureKind::kPathFileAccessError);  // the root directory
      opened.replacement = platform::BeginReplacement(found.Path());
      break;
  }
}

// The next byte of a reading channel, or kNoByte at the end of the data: no
// byte left, or a byte 1Ah, which stays unread.
int NextByte(FileChannel& channel) {
  if (channel.ended) return kNoByte;
  if (channel.next == channel.filled) {
    const std::size_t got = platform::ReadSome(channel.file, channel.block.data(),
                                               channel.block.size(), platform::FileRequest::kRead);
    channel.filled = got;
    channel.next = 0;
    if (got == 0) {
      channel.ended = true;
      return kNoByte;
    }
  }
  const int byte = channel.block[channel.next];
  if (byte == kEndOfData) {
    channel.ended = true;
    return kNoByte;
  }
  ++channel.next;
  return byte;
}

// Puts back the byte that NextByte has just delivered; it is still in the
// block, so the file position never moves back.
void PutBack(FileChannel& channel) { --channel.next; }

// Ends a channel that failed: the channel is free, its file closed, and
// the new contents of a Write channel are gone, so the old file stays as it
// was.
void DropChannel(FileChannel& channel) { channel = FileChannel(); }

// The checks of a record read; returns the channel.
FileChannel& RecordChannel(int channel, std::int64_t r) {
  FileChannel& open = OpenChannelOrRaise(channel);
  if (open.mode != OpenMode::kRandomReadShared) Raise(FailureKind::kBadFileMode);
  if (r < 1) Raise(FailureKind::kBadRecordNumber);
  return open;
}

// Reads `size` bytes at record r's position, zeros past the end of the file.
// `records` is how many record lengths the read spans, for the check that
// every position fits in the file offset.
void ReadRecordBytes(const FileChannel& open, std::int64_t r, std::int64_t records,
                     unsigned char* buffer, std::size_t size) {
  const std::int64_t length = open.record_length;
  const std::int64_t most_records = std::numeric_limits<std::int64_t>::max() / length;
  if (records > most_records || r - 1 > most_records - records) {
    Raise(FailureKind::kBadRecordNumber);
  }
  if (size == 0) return;
  const std::size_t got = platform::ReadAt(open.file, (r - 1) * length, buffer, size);
  std::memset(buffer + got, 0, size - got);
}

}  // namespace

void MapDrives(const char* const* environment) {
  drive_directories = platform::DriveDirectoriesOf(environment);
  last_directory.clear();
}

void OpenFile(const Text& name, int channel, int record_length, OpenMode mode) {
  // File sharing is always there, so the deny-none modes never fail for
  // the want of it: other programs may read and write a file while it is
  // open here.
  if (name.empty()) Raise(FailureKind::kBadFileNameOrNumber);
  const bool device = platform::IsDosDeviceName(name);
  platform::DosName parsed;
  if (!device) {
    const std::string current = platform::NeedsCurrentDirectory(name, drive_directories)
                                    ? platform::CurrentDirectory()
                                    : std::string();
    parsed = platform::ParseDosName(name, current, drive_directories);
  }
  if (channel < 1 || channel > kHighestChannel) Raise(FailureKind::kBadFileNameOrNumber);
  if (channels[channel].open) Raise(FailureKind::kFileAlreadyOpen);
  if (record_length == kDefaultRecordLength) {
    record_length = mode == OpenMode::kRandomReadShared ? kDefaultRandomRecordLength : kBlockSize;
  } else if (record_length <= 0 || record_length > kLongestRecordLength) {
    Raise(FailureKind::kIllegalArgument);
  }
  if (device) Raise(FailureKind::kDeviceUnavailable);  // disk files only

  FileChannel opened;
  opened.folded_name = Folded(parsed.Path());
  if (mode == OpenMode::kWrite) {
    for (const FileChannel& other : channels) {
      if (other.open && other.folded_name == opened.folded_name) {
        Raise(FailureKind::kFileAlreadyOpen);
      }
    }
  }
  opened.mode = mode;
  opened.record_length = record_length;
  try {
    if (mode != OpenMode::kRandomReadShared) {
      opened.block.resize(static_cast<std::size_t>(record_length));
    }
  } catch (const std::bad_alloc&) {
    Raise(FailureKind::kOutOfMemory);
  }
  OpenOnDisk(parsed, mode, opened);
  opened.open = true;
  channels[channel] = std::move(opened);
}

Text ReadLine(int channel) {
  FileChannel& open = OpenChannelOrRaise(channel);
  if (open.mode == OpenMode::kWrite) Raise(FailureKind::kInputPastEndOfFile);
  if (open.mode != OpenMode::kReadShared && open.mode != OpenMode::kRead) {
    Raise(FailureKind::kBadFileMode);
  }
  int byte = NextByte(open);
  if (byte == kNoByte) Raise(FailureKind::kInputPastEndOfFile);
  Text line;
  try {
    bool after_line_feed = false;  // a carriage return here stays in the line
    for (;;) {
      if (byte == '\r' && !after_line_feed) {
        const int following = NextByte(open);
        if (following != kNoByte && following != '\n') PutBack(open);
        return line;
      }
      if (byte != '\0') {  // NUL is dropped wherever it stands
        if (line.size() == static_cast<std::size_t>(kLongestLine)) {
          Raise(FailureKind::kIllegalArgument);
        }
        line.push_back(static_cast<char>(byte));
        after_line_feed = byte == '\n';
      }
      byte = NextByte(open);
      if (byte == kNoByte) return line;
    }
  } catch (const std::bad_alloc&) {
    Raise(FailureKind::kOutOfMemory);
  }
}

bool AtEnd(int channel) {
  FileChannel& open = OpenChannelOrRaise(channel);
  if (!IsSequentialInput(open.mode)) Raise(FailureKind::kBadFileMode);
  if (NextByte(open) == kNoByte) return true;
  PutBack(open);
  return false;
}

void SelectOutput(int channel) {
  const FileChannel& open = OpenChannelOrRaise(channel);
  if (open.mode != OpenMode::kWrite) Raise(FailureKind::kBadFileMode);
  RouteStatement(channel, &WriteBytes);
}

void WriteBytes(int channel, std::string_view bytes) {
  FileChannel& open = OpenChannelOrRaise(channel);
  if (open.mode != OpenMode::kWrite) Raise(FailureKind::kBadFileMode);
  const std::size_t block_size = open.block.size();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A full block is written only when one more byte arrives for it; the
    // last block waits for CloseFile.
    if (open.filled == block_size) {
      try {
        platform::WriteReplacement(open.replacement, open.block.data(), open.filled);
      } catch (const Failure&) {
        DropChannel(open);
        throw;
      }
      open.filled = 0;
    }
    const std::size_t take = std::min(bytes.size() - done, block_size - open.filled);
    std::memcpy(open.block.data() + open.filled, bytes.data() + done, take);
    open.filled += take;
    done += take;
  }
}

void CloseFile(int channel) {
  FileChannel* open = OpenChannel(channel);
  if (open == nullptr) return;
  // The channel is free from here on, whatever the closing meets.
  FileChannel closing = std::move(*open);
  *open = FileChannel();
  if (closing.mode != OpenMode::kWrite) {
    closing.file.Close(platform::FileRequest::kClose);
    return;
  }
  // A failure drops the new contents with `closing`: the old file stays.
  platform::WriteReplacement(closing.replacement, closing.block.data(), closing.filled);
  platform::CommitReplacement(closing.replacement);
}

void CloseAllFiles() {
  for (int channel = 1; channel <= kHighestChannel; ++channel) {
    FileChannel* open = OpenChannel(channel);
    if (open == nullptr) continue;
    if (open->mode == OpenMode::kWrite) {
      // Still open at the end means a failure cut its lines short: the new
      // file is dropped, so that the old one is never replaced by a part.
      DropChannel(*open);
      continue;
    }
    try {
      CloseFile(channel);
    } catch (const std::exception&) {
      // The end of the run: nothing is left to report a failure to.
    }
  }
}

std::int64_t FileLength(int channel) {
  return platform::FileSize(OpenChannelOrRaise(channel).file);
}

void ReadRecords(int channel, std::int64_t r, std::int64_t count, unsigned char* buffer) {
  const FileChannel& open = RecordChannel(channel, r);
  if (count < 0) Raise(FailureKind::kIllegalArgument);
  // A count too large for a file position is refused by ReadRecordBytes
  // before the size is used.
  ReadRecordBytes(open, r, count, buffer,
                  static_cast<std::size_t>(count) * static_cast<std::size_t>(open.record_length));
}

}  // namespace kelvrn
