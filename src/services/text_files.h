// Text files: numbered channels opened on a file in one of four fixed ways,
// DOS text lines read from them, print statements routed into them, and
// fixed-length records read from them. The system uses channel 1 only, one
// file at a time. Every problem is raised as a Failure with a kind.
//
// Names are DOS names (backslashes, a drive letter, any letter case); the
// platform layer finds the file they stand for on this file system
// (platform/dos_names.h). Only regular files are opened: a directory, a FIFO
// or a device in place of a file is a path or file access error.
//
// A Write channel touches the old file only at CloseFile: its bytes go to
// a new file beside it, which takes the old file's place in one rename, or,
// when a rename would lose the old file's owner, group, links or place,
// they are kept until CloseFile rewrites the old file in place
// (platform/file_system.h). Whatever fails before that, the old file stays
// byte for byte as it was, or there is no file when there was none.
#ifndef KELVRN_SERVICES_TEXT_FILES_H_
#define KELVRN_SERVICES_TEXT_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/text_values.h"

namespace kelvrn {

enum class OpenMode {
  kReadShared,        // caller file: read only; others may read and write meanwhile
  kRead,              // configuration file, hand-off file for reading
  kRandomReadShared,  // user control file: fixed-length records; a missing file is created empty
  kWrite,  // hand-off file for writing: after CloseFile it holds exactly the bytes written
};

// Record length that asks for the default (512 for the sequential modes).
inline constexpr int kDefaultRecordLength = -1;
inline constexpr int kBlockSize = 512;
inline constexpr int kLongestLine = 32766;

// Opens the named file on the channel. On return the channel is open.
// The checks come in this order: the name is empty; the name is a device
// name, or else it is not acceptable; the channel is outside 1 to 255 or
// open; the record length is not kDefaultRecordLength nor 1 to 32,767; a
// device name; a Write on a name that another channel has open; then the
// file itself. ReadShared and Read need the file; RandomReadShared creates a
// missing file empty; Write creates or replaces it (see above).
void OpenFile(const Text& name, int channel, int record_length, OpenMode mode);

// The next line of a ReadShared or Read channel, without its line end.
// Input past end of file on a Write channel, bad file mode on a
// RandomReadShared one.
Text ReadLine(int channel);

// True when no further byte can be read (physical end, or a byte 1Ah next).
// Consumes nothing. Bad file mode on a channel not opened for reading lines.
bool AtEnd(int channel);

// Routes the current print statement to the channel, which must be open in
// Write mode (bad file mode for the other modes).
void SelectOutput(int channel);

// Appends bytes to a Write channel, one 512-byte block at a time. A block is
// written when a byte arrives for it while it is full. A write that fails
// frees the channel and leaves the old file as it was.
void WriteBytes(int channel, std::string_view bytes);

// Writes what is pending, closes the file and frees the channel; a channel
// that is not open is left alone. The channel is freed even when the final
// write fails; the failure is raised afterwards.
void CloseFile(int channel);

// Closes every open channel, raising nothing (the end of the run). A Write
// channel still open then was cut short by a failure: its new file is
// dropped and the old file stays as it was.
void CloseAllFiles();

// The length in bytes that the file open on the channel has now; the
// channel's position stays where it was.
std::int64_t FileLength(int channel);

// Reads count whole records of a RandomReadShared channel from record r
// (from 1) on into buffer (count times the record length bytes), with as
// few system reads as it can; bytes past the end of the file arrive as
// zeros. Bad file mode on another channel, bad record number for r below 1
// or a record past the largest file position, illegal argument for a
// negative count.
void ReadRecords(int channel, std::int64_t r, std::int64_t count, unsigned char* buffer);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_TEXT_FILES_H_
