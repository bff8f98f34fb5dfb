// Scratch directories on POSIX: made in $TMPDIR where the program can open
// every name below it, each a fresh directory of the test's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn::testing {

namespace {

// Why `parent` cannot hold the scratch host directories ("" when it can):
// the program must be able to open every name below it as a DOS name, and
// the tests' paths below it must stay well inside the file system's limits.
std::string UnusableParent(const std::string& parent) {
  if (parent.size() > kLongestScratchParent) {
    return "is longer than " + std::to_string(kLongestScratchParent) + " bytes";
  }
  try {
    platform::ParseDosName(Upper(parent) + "/KELVRN-TEST-1-1/GTUSER.BBS", "/");
  } catch (const Failure&) {
    return "holds a byte that DOS names refuse";
  }
  return "";
}

}  // namespace

std::string ScratchParent() {
  // Read anew each time: a run as a test user sets TMPDIR to a directory
  // of that user's own.
  const char* base = std::getenv("TMPDIR");
  std::string chosen = base != nullptr && *base != '\0' ? base : "/tmp";
  chosen = std::filesystem::absolute(chosen).lexically_normal().string();
  while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
  const std::string why = UnusableParent(chosen);
  if (why.empty()) return chosen;
  if (!UnusableParent("/tmp").empty()) {
    throw std::runtime_error("no directory for scratch host directories: " + chosen + " " + why +
                             ", and /tmp cannot be used either");
  }
  static bool said = false;
  if (!said) {
    said = true;
    std::fprintf(stderr, "kelvrn tests: TMPDIR (%s) %s; scratch directories go to /tmp\n",
                 chosen.c_str(), why.c_str());
  }
  return "/tmp";
}

std::string ShortScratchParent() {
  std::string parent = ScratchParent();
  return parent.size() <= kLongestSocketParent ? parent : "/tmp";
}

std::filesystem::path FileSystemPath(const std::string& name) { return name; }

TempDir::TempDir(const std::string& parent) {
  // Names in lower case only: the program matches path parts without regard
  // to letter case, so two scratch dirs must never differ by case alone.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate =
        parent + "/kelvrn-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (mkdir(candidate.c_str(), 0700) == 0) {
      path_ = candidate;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw std::runtime_error("cannot make a scratch directory in " + parent + ": " +
                           std::strerror(errno));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again (tests take permissions away).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SetWrittenSecondsAgo(const std::string& path, long long seconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the times of " + path);
  }
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

}  // namespace kelvrn::testing
