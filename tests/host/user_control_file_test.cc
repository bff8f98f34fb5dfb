#include "host/user_control_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "failure/failure.h"
#include "support/host_directory.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

// A user record as the host writes it, 512 bytes: byte 0 ('X' here), the
// name field in bytes 1 to 31 (`name` padded with `pad`), bytes 32 to 511
// (7Fh here). Built from the layout's own numbers, not from the reader's
// constants, so that a wrong offset or width in the reader shows.
std::string Record(const std::string& name, char pad = '\0') {
  std::string field = name.substr(0, 31);
  field.resize(31, pad);
  return "X" + field + std::string(480, '\x7f');
}

std::int32_t SearchFor(const std::string& caller_name, const std::string& file_bytes) {
  const testing::HostDirectory dir({.caller_file = testing::kNoFile,
                                    .configuration = testing::kNoFile,
                                    .user_control_file = file_bytes,
                                    .hand_off_file = testing::kNoFile});
  RunState state;
  state.data_path = dir.home();
  state.caller_name = caller_name;
  FindUserRecord(state);
  EXPECT_EQ(state.step_code, StepCode::kNoOpenUnderWay);
  return state.record_index;
}

TEST(UserControlFile, FindsTheFirstRecordThatBeginsWithTheName) {
  const std::string anna = "ANNA BERG";
  struct Case {
    const char* what;
    std::string caller;
    std::string file;
    std::int32_t index;
  };
  const Case cases[] = {
      {"first record", anna, Record(anna) + Record("OTHER"), 1},
      {"only record 3 of 5", anna,
       Record("A") + Record("B") + Record(anna, ' ') + Record("D") + Record("E"), 3},
      {"prefix match wins first", anna,
       Record("X") + Record("ANNA BERGMAN") + Record("Y") + Record(anna), 2},
      {"case differs", anna, Record("Anna Berg"), 2},
      {"leading blank", anna, Record(" ANNA BERG"), 2},
      {"none of five", anna, Record("A") + Record("B") + Record("C") + Record("D") + Record("E"),
       6},
      {"empty file", anna, "", 1},
      {"511 bytes", anna, Record(anna).substr(0, 511), 1},
      {"1,000 bytes: the partial record is never read", anna,
       Record("A") + Record(anna).substr(0, 488), 2},
      // The count drops the remainder: a partial record that does not match
      // is not counted, or the result would be one more.
      {"511 bytes of another record", anna, Record("B").substr(0, 511), 1},
      {"1,000 bytes, no match", anna, Record("A") + Record("B").substr(0, 488), 2},
      {"3 records and 100 bytes, no match", anna,
       Record("A") + Record("B") + Record("C") + Record("D").substr(0, 100), 4},
      {"31-byte name equals the whole field", std::string(31, 'N'),
       Record(std::string(30, 'N') + "M") + Record(std::string(31, 'N')), 2},
      {"32-byte name never matches", std::string(32, 'N'), Record(std::string(31, 'N')), 2},
      {"a single blank", " ", Record("A") + Record(" Z"), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchFor(c.caller, c.file), c.index) << c.what;
  }
}

TEST(UserControlFile, TheNameFieldIsBytesOneToThirtyOne) {
  // Byte for byte: two records, the second holding ANNA BERG from byte 1.
  const std::string second = std::string(
                                 "\x00"
                                 "ANNA BERG",
                                 10) +
                             std::string(22, '\0') + std::string(480, '\x20');
  ASSERT_EQ(second.size(), 512u);
  EXPECT_EQ(SearchFor("ANNA BERG", std::string(512, '\x20') + second), 2);
  // The name one byte early (from byte 0) or one byte late (from byte 2)
  // is not in the field as the name.
  const std::string early = "ANNA BERG" + std::string(503, '\0');
  const std::string late = std::string("\x00\x00", 2) + "ANNA BERG" + std::string(501, '\0');
  EXPECT_EQ(SearchFor("ANNA BERG", early + late), 3);
  // Byte 31 is the field's last: a 31-byte name ending there matches, and
  // byte 32 is not compared.
  const std::string full =
      std::string(1, '\0') + std::string(31, 'N') + "XYZ" + std::string(477, '\0');
  EXPECT_EQ(SearchFor(std::string(31, 'N'), full), 1);
  // A name of 32 bytes or more never matches, not even a record that holds
  // the whole name from byte 1 on: what it has past byte 31 is not in the
  // field.
  for (const std::string& name :
       {std::string(32, 'N'), std::string("MARIA ALEXANDRA VON HOHENBERG-SMITH")}) {
    const std::string spilling = std::string(1, '\0') + name + std::string(511 - name.size(), '\0');
    ASSERT_EQ(spilling.size(), 512u);
    EXPECT_EQ(SearchFor(name, spilling + spilling), 3) << name;
  }
}

TEST(UserControlFile, SearchesPastTheSixteenBitRange) {
  // 33,000 records without a match: the count and the index are 32-bit.
  std::string file;
  file.reserve(33000 * std::size_t{512});
  for (int i = 0; i < 33000; ++i) file += Record("SOMEONE ELSE");
  EXPECT_EQ(SearchFor("ANNA BERG", file), 33001);
  file.replace(32999 * std::size_t{512}, 512, Record("ANNA BERG"));
  EXPECT_EQ(SearchFor("ANNA BERG", file), 33000);
}

// Files past 2 GiB and past 4 GiB, where a position or a length held in 32
// bits would wrap: searched to their end, on every machine the same index.
// All records but the one that holds the name are holes, zero bytes that
// match no name, so the file takes next to no room on a disk that keeps
// holes; it is made only where the disk has room for all of it, in case
// this one does not.
TEST(UserControlFile, SearchesFilesPastTwoAndFourGibibytes) {
  constexpr std::uint64_t kRecord = 512;
  constexpr std::uint64_t kTwoGibibytes = std::uint64_t{1} << 31;
  constexpr std::uint64_t kFourGibibytes = std::uint64_t{1} << 32;
  struct Case {
    const char* what;
    std::uint64_t length;   // of the file, in bytes
    std::uint64_t name_at;  // where the record that holds the name starts
    std::int64_t index;     // the record number expected
  };
  const Case cases[] = {
      {"the only record past 2 GiB", kTwoGibibytes + kRecord, kTwoGibibytes,
       static_cast<std::int64_t>(kTwoGibibytes / kRecord + 1)},
      {"the last whole record past 4 GiB", kFourGibibytes + 2 * kRecord + 100,
       kFourGibibytes + kRecord, static_cast<std::int64_t>(kFourGibibytes / kRecord + 2)},
      // The name only in the partial record at the end: not counted, so the
      // index is one past the whole records.
      {"no whole record past 4 GiB holds it", kFourGibibytes + kRecord + 40,
       kFourGibibytes + kRecord, static_cast<std::int64_t>(kFourGibibytes / kRecord + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string file = dir.File("_user.ctl");
    if (std::filesystem::space(dir.path()).available < c.length + (std::uint64_t{64} << 20)) {
      GTEST_SKIP() << "no room for a file of " << c.length << " bytes in " << dir.path();
    }
    testing::WriteBytes(file, "");
    std::filesystem::resize_file(file, c.length);
    {
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(c.name_at));
      const std::string record = Record("ANNA BERG");
      out.write(record.data(), static_cast<std::streamsize>(
                                   std::min<std::uint64_t>(record.size(), c.length - c.name_at)));
      ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(std::filesystem::file_size(file), c.length);
    RunState state;
    state.data_path = dir.path();
    state.caller_name = "ANNA BERG";
    FindUserRecord(state);
    EXPECT_EQ(state.record_index, c.index);
    std::filesystem::remove(file);
  }
}

TEST(UserControlFile, AMissingFileIsCreatedEmpty) {
  testing::TempDir dir;
  RunState state;
  state.data_path = dir.path();
  state.caller_name = "ANNA BERG";
  FindUserRecord(state);
  EXPECT_EQ(state.record_index, 1);
  ASSERT_TRUE(testing::Exists(dir.File("_user.ctl")));
  EXPECT_EQ(testing::ReadBytes(dir.File("_user.ctl")), "");
}

TEST(UserControlFile, AMissingDirectoryFailsWhileTheOpenIsUnderWay) {
  testing::TempDir dir;
  RunState state;
  state.data_path = dir.File("no-such-dir");
  state.caller_name = "ANNA BERG";
  EXPECT_THROW(FindUserRecord(state), Failure);
  EXPECT_EQ(state.step_code, StepCode::kOpeningUserControlFile);
  EXPECT_FALSE(testing::Exists(dir.File("no-such-dir")));
}

}  // namespace
}  // namespace kelvrn
