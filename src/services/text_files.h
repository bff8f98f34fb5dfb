// Text files: numbered channels opened on a file in one of four fixed ways,
// DOS text lines read from them, print statements routed into them, and
// fixed-length records read from them. The system uses channel 1 only, one
// file at a time. Every problem is raised as a Failure with a kind.
//
// Names are DOS names (backslashes, a drive letter, any letter case); the
// platform layer finds the file they stand for on this file system.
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
  kWrite,             // hand-off file for writing: after CloseFile it holds exactly the bytes written
};

// Record length that asks for the default (512 for the sequential modes).
inline constexpr int kDefaultRecordLength = -1;
inline constexpr int kBlockSize = 512;
inline constexpr int kLongestLine = 32766;

// Opens the named file on the channel. On return the channel is open.
void OpenFile(const Text& name, int channel, int record_length, OpenMode mode);

// The next line of a ReadShared or Read channel, without its line end.
Text ReadLine(int channel);

// True when no further byte can be read (physical end, or a byte 1Ah next).
// Consumes nothing.
bool AtEnd(int channel);

// Routes the current print statement to the channel, which must be open in
// Write mode.
void SelectOutput(int channel);

// Appends bytes to a Write channel, one 512-byte block at a time.
void WriteBytes(int channel, std::string_view bytes);

// Writes what is pending, closes the file and frees the channel; a channel
// that is not open is left alone. The channel is freed even when the final
// write fails; the failure is raised afterwards.
void CloseFile(int channel);

// Closes every open channel as CloseFile does, raising nothing (end of the
// run).
void CloseAllFiles();

// The length in bytes that the file open on the channel has now.
std::int64_t FileLength(int channel);

// Reads size bytes of record r (from 1) of a RandomReadShared channel into
// buffer; bytes past the end of the file arrive as zeros.
void ReadRecord(int channel, std::int64_t r, unsigned char* buffer, std::size_t size);

// Reads count whole records from record r on into buffer (count times the
// record length bytes) with as few system reads as it can; bytes past the
// end of the file arrive as zeros. The same rules as ReadRecord.
void ReadRecords(int channel, std::int64_t r, std::int64_t count, unsigned char* buffer);

}  // namespace kelvrn

#endif  // KELVRN_SERVICES_TEXT_FILES_H_
