// Whole runs with the memory running out at every moment: this test
// program replaces operator new with one that keeps to a budget, and runs
// the sequence in forked copies of itself, the budget growing from nothing
// to more than a run needs. Every run ends with exit status 0 and one of the
// endings the run defines: the report, the failure screen after the lines
// printed so far, or the short message when even the report has no memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "support/host_directory.h"
#include "support/posix/posix_support.h"
#include "support/report_screens.h"
#include "support/test_support.h"

namespace {

// The budget in bytes, or -1 for none; the bytes in use.
long long budget = -1;
long long in_use = 0;

// Refuses the allocation of kLargeBlock bytes or more that has this many
// before it (-1: none); counts them.
constexpr std::size_t kLargeBlock = std::size_t{16} * 1024;
long long refused_large = -1;
long long large_seen = 0;

void* Allocate(std::size_t size) {
  if (size >= kLargeBlock && refused_large >= 0 && large_seen++ == refused_large) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  const auto usable = static_cast<long long>(malloc_usable_size(block));
  if (budget >= 0 && in_use + usable > budget) {
    std::free(block);
    return nullptr;
  }
  in_use += usable;
  return block;
}

// The blocks come from malloc (in Allocate), which GCC cannot see once
// operator delete is inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void Release(void* block) {
  if (block == nullptr) return;
  in_use -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

// The allocation rules of the language: the new-handler is called until
// it frees memory, throws, or ends the process.
void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace kelvrn {
namespace {

using testing::ProgramRun;
using testing::ReadBytes;
using testing::StartsWith;
using testing::WriteBytes;

// Runs the sequence in a forked copy of this program on the home path
// `home`, given in GTPATH as it stands: its directories are found by their
// exact names, without listing the directories above the scratch
// directory, whose entries (other tests' scratch directories) come and go
// and would move what a run allocates from one run to the next. In the
// child, at most `limit` bytes may be allocated (-1: no limit) and the
// allocation of kLargeBlock bytes or more that has `refused` of them
// before it is refused (-1: none).
ProgramRun RunWithin(const std::string& home, long long limit, long long refused) {
  return testing::RunSequenceForked({},
                                    [limit, refused] {
                                      in_use = 0;
                                      budget = limit;
                                      large_seen = 0;
                                      refused_large = refused;
                                    },
                                    {"GTPATH=" + home});
}

// How one run with a budget ended.
enum class Ending { kShortMessage, kFailureScreen, kReport };

TEST(OutOfMemory, EveryRunEndsAsARunEnds) {
  const testing::HostDirectory host;
  const std::string old_hand_off = ReadBytes(host.File("kelvrn.dat"));
  const ProgramRun clean = RunWithin(host.home(), -1, -1);
  ASSERT_EQ(clean.exit_status, 0);
  const std::string new_hand_off = ReadBytes(host.File("kelvrn.dat"));
  ASSERT_NE(new_hand_off, old_hand_off);

  // Runs the sequence with `limit` bytes to allocate, checks that it ended
  // as a run ends, and says how.
  const auto run_with_budget = [&](long long limit) {
    SCOPED_TRACE("budget " + std::to_string(limit));
    WriteBytes(host.File("kelvrn.dat"), old_hand_off);
    const ProgramRun run = RunWithin(host.home(), limit, -1);
    EXPECT_EQ(run.end_signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    const std::string hand_off = ReadBytes(host.File("kelvrn.dat"));
    if (run.output == clean.output) {
      EXPECT_EQ(hand_off, new_hand_off);
      EXPECT_EQ(run.errors, "");
      return Ending::kReport;
    }
    EXPECT_EQ(hand_off, old_hand_off);
    if (run.errors == "kelvrn: out of memory\n") return Ending::kShortMessage;
    // The lines printed before memory ran out, then the general failure
    // screen, or the screen for the file whose open was under way.
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    EXPECT_TRUE(screen.has_value()) << run.output << run.errors;
    if (screen.has_value()) {
      EXPECT_TRUE(StartsWith(clean.output, screen->printed_before)) << run.output;
    }
    return Ending::kFailureScreen;
  };

  // A coarse sweep from nothing to more than a run needs finds where the
  // short message stops and where the report first completes. How wide the
  // band between them is depends on the lengths of the paths and the
  // environment, so every budget in it is then tried at a fine step, the
  // allocator's own granularity, however narrow the band is.
  constexpr long long kCoarseStep = 4096;
  constexpr long long kTop = 1024LL * 1024;
  long long band_start = -1;  // the last coarse budget before the first that is no short message
  long long band_end = -1;    // the first coarse budget that gives the report
  for (long long limit = 0; limit <= kTop; limit += kCoarseStep) {
    const Ending ending = run_with_budget(limit);
    if (::testing::Test::HasFailure()) return;
    if (ending != Ending::kShortMessage && band_start < 0) band_start = limit - kCoarseStep;
    if (ending == Ending::kReport && band_end < 0) band_end = limit;
  }
  ASSERT_GE(band_start, 0) << "no budget gave the short message";
  ASSERT_GE(band_end, 0) << "no budget up to " << kTop << " bytes gave the report";
  const long long fine_step =
      std::max<long long>(alignof(std::max_align_t), (band_end - band_start) / 2048);
  int reports = 0;
  int failure_screens = 0;
  int short_messages = 0;
  for (long long limit = band_start; limit <= band_end; limit += fine_step) {
    switch (run_with_budget(limit)) {
      case Ending::kShortMessage:
        ++short_messages;
        break;
      case Ending::kFailureScreen:
        ++failure_screens;
        break;
      case Ending::kReport:
        ++reports;
        break;
    }
    if (::testing::Test::HasFailure()) return;
  }
  // All three endings were met in the band.
  EXPECT_GT(short_messages, 0);
  EXPECT_GT(failure_screens, 0) << "between " << band_start << " and " << band_end << " bytes";
  EXPECT_GT(reports, 0);
  EXPECT_EQ(testing::DirectoryEntries(host.home()),
            (std::vector<std::string>{"_user.ctl", "gt.cnf", "gtuser.bbs", "kelvrn.dat"}));
}

TEST(OutOfMemory, ALongLineIsPrintedWholeOrNotAtAll) {
  // A home path of 24,000 bytes (the directory, then "/." again and again):
  // the console takes its line in while its buffer grows. Each large
  // allocation of the run is refused in turn, the console's growth among
  // them.
  const testing::HostDirectory host;
  const std::string old_hand_off = ReadBytes(host.File("kelvrn.dat"));
  std::string home = host.home();
  while (home.size() < 24000) home += "/.";
  const ProgramRun clean = RunWithin(home, -1, -1);
  ASSERT_EQ(clean.exit_status, 0);
  const std::string label = testing::screen::kHomePathLabel;
  const std::string home_line = label + "\r\n" + home + "\r\n";
  ASSERT_NE(clean.output.find(home_line), std::string::npos);

  int screens_without_the_line = 0;
  int screens_with_the_line = 0;
  for (long long refused = 0; refused < 200; ++refused) {
    SCOPED_TRACE("large allocation " + std::to_string(refused) + " refused");
    WriteBytes(host.File("kelvrn.dat"), old_hand_off);
    const ProgramRun run = RunWithin(home, -1, refused);
    ASSERT_EQ(run.exit_status, 0);
    if (run.output == clean.output) break;  // no more large allocations to refuse
    // The home path's line is in the output whole, or not at all; then
    // comes the failure screen, or the short message.
    const bool line_begun = run.output.find(label) != std::string::npos;
    const bool line_whole = run.output.find(home_line) != std::string::npos;
    EXPECT_EQ(line_begun, line_whole) << run.output.size() << " bytes of output";
    const std::optional<testing::FailureScreen> screen = testing::FindFailureScreen(run.output);
    if (!screen) {
      // The short message, or the whole report with the previous caller
      // that could not be read.
      if (run.errors.empty()) {
        EXPECT_NE(run.output.find(std::string(testing::screen::kPreviousCallerLabel) +
                                  testing::screen::kNobody + "\r\n"),
                  std::string::npos);
      } else {
        EXPECT_EQ(run.errors, "kelvrn: out of memory\n");
      }
      continue;
    }
    ASSERT_TRUE(StartsWith(clean.output, screen->printed_before));
    ++(line_whole ? screens_with_the_line : screens_without_the_line);
  }
  EXPECT_GT(screens_without_the_line, 0);
  EXPECT_GT(screens_with_the_line, 0);
}

}  // namespace
}  // namespace kelvrn
