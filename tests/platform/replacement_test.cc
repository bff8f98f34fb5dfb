// The replacement of a file as every platform does it: the temporaries
// that ended runs left beside the file, their names and their age.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace kelvrn::platform {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A temporary of another node's run goes once it is more than five minutes
// old, whichever system that node runs, and before the new file is made: it
// is gone while the replacement is still under way.
TEST(Replacement, TemporariesOlderThanFiveMinutesGoBeforeTheNewFileIsMade) {
  struct Case {
    const char* name;
    long long seconds_ago;
    bool swept;
  };
  const Case cases[] = {
      {".kelvrn.dat.Ab3dE9", 301, true},  // letters of either case, as any node makes them
      {".kelvrn.dat.a1b2c3", 301, true},
      {".kelvrn.dat.ZZ09zz", 299, false},    // another run may still be at it
      {".kelvrn.dat.a1b2c3d", 3600, false},  // not a name a run makes
      {".other.dat.a1b2c3", 3600, false},    // the temporary of another file
  };
  TempDir dir;
  WriteBytes(dir.File("kelvrn.dat"), "OLD\r\n");
  for (const Case& c : cases) {
    WriteBytes(dir.File(c.name), "x");
    testing::SetWrittenSecondsAgo(dir.File(c.name), c.seconds_ago);
  }
  Replacement replacement = BeginReplacement(dir.File("kelvrn.dat"));
  for (const Case& c : cases) EXPECT_EQ(Exists(dir.File(c.name)), !c.swept) << c.name;
  const std::string bytes = "NEW\r\n";
  WriteReplacement(replacement, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CommitReplacement(replacement);
  EXPECT_EQ(ReadBytes(dir.File("kelvrn.dat")), bytes);
  for (const Case& c : cases) EXPECT_EQ(Exists(dir.File(c.name)), !c.swept) << c.name;
}

}  // namespace
}  // namespace kelvrn::platform
