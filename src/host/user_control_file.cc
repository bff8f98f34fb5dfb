#include "host/user_control_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "services/text_files.h"

namespace kelvrn {
namespace {

// Records are read a batch at a time: one system read for many records,
// with the same result as one read per record.
constexpr std::int64_t kRecordsPerRead = 256;
unsigned char batch[kRecordsPerRead * kUserRecordLength];

// True when the first n bytes of the record's name field equal the n bytes
// of the caller name: the field text cut to the name's length, compared byte
// for byte. A name longer than the field never matches, since the cut field
// is then the whole field, shorter than the name. The first byte is tried
// on its own first: it tells most records apart, without a call.
bool NameFieldMatches(const unsigned char* record, const Text& caller_name) {
  const std::size_t n = caller_name.size();
  if (n > static_cast<std::size_t>(kNameFieldWidth)) return false;
  if (n == 0) return true;
  const unsigned char* field = record + kNameFieldOffset;
  const auto* name = reinterpret_cast<const unsigned char*>(caller_name.data());
  return field[0] == name[0] && std::memcmp(field + 1, name + 1, n - 1) == 0;
}

}  // namespace

void FindUserRecord(RunState& state) {
  state.step_code = StepCode::kOpeningUserControlFile;
  OpenFile(JoinText(state.data_path, kUserControlFileName), 1, kUserRecordLength,
           OpenMode::kRandomReadShared);
  state.step_code = StepCode::kNoOpenUnderWay;

  // The count is taken once: records that others add meanwhile are not
  // searched, and records past an end that others shorten meanwhile arrive
  // as zeros. It is 32-bit, one below the largest so that count + 1 fits.
  const std::int64_t count = std::min<std::int64_t>(FileLength(1) / kUserRecordLength,
                                                    std::numeric_limits<std::int32_t>::max() - 1);
  std::int64_t r = 1;
  bool found = false;
  while (r <= count && !found) {
    const std::int64_t in_batch = std::min(kRecordsPerRead, count - r + 1);
    ReadRecords(1, r, in_batch, batch);
    for (std::int64_t i = 0; i < in_batch; ++i) {
      if (NameFieldMatches(batch + i * kUserRecordLength, state.caller_name)) {
        found = true;
        break;
      }
      ++r;
    }
  }
  CloseFile(1);
  state.record_index = static_cast<std::int32_t>(r);
}

}  // namespace kelvrn
