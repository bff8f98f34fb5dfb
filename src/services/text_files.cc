#include "services/text_files.h"

#include "services/failure.h"

namespace kelvrn {

// Placeholders until the file channels are built.
void OpenFile(const Text&, int, int, OpenMode) { throw Failure(FailureKind::kFileNotFound); }
Text ReadLine(int) { throw Failure(FailureKind::kBadFileNameOrNumber); }
bool AtEnd(int) { throw Failure(FailureKind::kBadFileNameOrNumber); }
void SelectOutput(int) { throw Failure(FailureKind::kBadFileNameOrNumber); }
void WriteBytes(int, std::string_view) { throw Failure(FailureKind::kBadFileNameOrNumber); }
void CloseFile(int) {}
void CloseAllFiles() {}
std::int64_t FileLength(int) { throw Failure(FailureKind::kBadFileNameOrNumber); }
void ReadRecord(int, std::int64_t, unsigned char*, std::size_t) {
  throw Failure(FailureKind::kBadFileNameOrNumber);
}
void ReadRecords(int, std::int64_t, std::int64_t, unsigned char*) {
  throw Failure(FailureKind::kBadFileNameOrNumber);
}

}  // namespace kelvrn
