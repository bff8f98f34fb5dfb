// The resolution of the home path, on its own: the command-line text, or
// GTPATH when that is empty. The whole runs are in whole_run_test.cc.
#include "run/run_sequence.h"

#include <gtest/gtest.h>

namespace kelvrn {
namespace {

TEST(ResolveHomePath, CommandLineWinsOverGtpath) {
  const char* environment[] = {"GTPATH=c:\\gt", nullptr};
  EXPECT_EQ(ResolveHomePath("C:\\BBS", environment), "C:\\BBS");
  EXPECT_EQ(ResolveHomePath("", environment), "c:\\gt");
  EXPECT_EQ(ResolveHomePath("\tX", environment), "\tX");
  const char* none[] = {"GTPATH_OLD=x", nullptr};
  EXPECT_EQ(ResolveHomePath("", none), "");
}

}  // namespace
}  // namespace kelvrn
