#include "host/user_control_file.h"

#include <gtest/gtest.h>

#include "failure/failure.h"
#include "support/test_support.h"

namespace kelvrn {
namespace {

// A user record of 512 bytes: byte 0 and bytes 32 to 511 are filled with
// noise that must not matter, the name field holds `name` padded with `pad`.
std::string Record(const std::string& name, char pad = '\0') {
  std::string record(kUserRecordLength, '\x7f');
  record[0] = 'X';
  std::string field = name.substr(0, kNameFieldWidth);
  field.resize(kNameFieldWidth, pad);
  record.replace(kNameFieldOffset, kNameFieldWidth, field);
  return record;
}

std::int32_t SearchFor(const std::string& caller_name, const std::string& file_bytes) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("_user.ctl"), file_bytes);
  RunState state;
  state.data_path = dir.path();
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
      {"31-byte name equals the whole field", std::string(31, 'N'),
       Record(std::string(30, 'N') + "M") + Record(std::string(31, 'N')), 2},
      {"32-byte name never matches", std::string(32, 'N'), Record(std::string(31, 'N')), 2},
      {"a single blank", " ", Record("A") + Record(" Z"), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchFor(c.caller, c.file), c.index) << c.what;
  }
}

TEST(UserControlFile, SearchesPastTheSixteenBitRange) {
  // 33,000 records without a match: the count and the index are 32-bit.
  std::string file;
  file.reserve(33000 * static_cast<std::size_t>(kUserRecordLength));
  for (int i = 0; i < 33000; ++i) file += Record("SOMEONE ELSE");
  EXPECT_EQ(SearchFor("ANNA BERG", file), 33001);
  file.replace(32999 * static_cast<std::size_t>(kUserRecordLength), kUserRecordLength,
               Record("ANNA BERG"));
  EXPECT_EQ(SearchFor("ANNA BERG", file), 33000);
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
