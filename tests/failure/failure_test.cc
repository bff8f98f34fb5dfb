// A failure is raised when memory has run out too: its kind, call and
// error number come without an allocation, and a file's name that finds no
// memory is left out rather than failing the failure. This test program
// refuses every allocation while `refusing` is set.
#include "failure/failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {
bool refusing = false;
}  // namespace

void* operator new(std::size_t size) {
  if (refusing) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace kelvrn {
namespace {

TEST(Failure, WithoutMemoryTheFileIsLeftOutAndTheRestKept) {
  const std::string path(100, 'x');  // longer than a string holds in itself
  refusing = true;
  const Failure kind_only(FailureKind::kOutOfMemory);
  const Failure refused(FailureKind::kDiskFull, 28, "write", path);
  refusing = false;
  EXPECT_EQ(kind_only.kind(), FailureKind::kOutOfMemory);
  EXPECT_EQ(kind_only.call(), std::string());
  EXPECT_EQ(refused.kind(), FailureKind::kDiskFull);
  EXPECT_EQ(refused.system_error(), 28u);
  EXPECT_EQ(refused.call(), std::string("write"));
  EXPECT_EQ(refused.file(), "");

  // Thrown, it is copied, and the copy shares the name: no allocation.
  const Failure named(FailureKind::kDiskFull, 28, "write", path);
  refusing = true;
  try {
    throw named;
  } catch (const Failure& thrown) {
    refusing = false;
    EXPECT_EQ(thrown.file(), path);
  }
  refusing = false;
}

}  // namespace
}  // namespace kelvrn
