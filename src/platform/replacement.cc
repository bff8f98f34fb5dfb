// The replacement of a file written anew, the same on every platform: the
// choice of the way, the temporary names and their sweep, the commit. The
// calls it is made of are each platform's own (file_system_internal.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_internal.h"

namespace kelvrn::platform {
namespace {

// Names tried before a directory that holds every one counts as refusing.
constexpr int kNameAttempts = 100;

// How often the old file is opened again when other runs keep replacing it
// while it is opened and held.
constexpr int kMostReopens = 8;

// The characters of a temporary name's suffix.
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsSuffixLetter(char c) { return c != '\0' && std::strchr(kSuffixLetters, c) != nullptr; }

// Six characters for a temporary name, different at each call.
std::string RandomSuffix() {
  static std::uint64_t state = 0;
  if (state == 0) state = NameSeed() | 1;
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    suffix += kSuffixLetters[state % (sizeof(kSuffixLetters) - 1)];
  }
  return suffix;
}

// A name for a temporary beside the target, different at each call. A name
// longer than the longest path is a bad file name.
std::string TemporaryName(const std::string& target_path) {
  std::string name = JoinedPath(DirectoryOf(target_path), TemporaryPrefix(target_path));
  name += RandomSuffix();
  if (name.size() >= LongestPath()) throw Failure(FailureKind::kBadFileName);
  return name;
}

// Removes the temporaries beside the target that ended runs left (a run
// ended between the new file taking a name and the rename, or while a named
// temporary was written): those that last changed long enough ago that no
// run of another node, on this system or another, can still be writing
// them. It runs before the new file is made, so that a listing never waits
// on the changes of this run's own rename. Nothing is raised: a leftover
// that cannot be removed harms no run.
void RemoveStaleTemporaries(const std::string& target_path) {
  const std::string directory = DirectoryOf(target_path);
  const std::string prefix = TemporaryPrefix(target_path);
  std::vector<std::string> names;
  if (ListDirectory(directory, names, FileRequest::kOpenForWriting).status !=
      LookUpStatus::kFound) {
    return;
  }
  for (const std::string& name : names) {
    if (!IsTemporaryName(name, prefix)) continue;
    const std::string path = JoinedPath(directory, name);
    const std::optional<std::int64_t> age = SecondsSinceChange(path);
    if (age.has_value() && *age > kStaleSeconds) RemoveEntry(path);
  }
}

// A new file beside the target: an unnamed one where the file system has
// them, else one under a temporary name.
StepResult CreateNewFile(ReplacementState& state) {
  const StepResult unnamed = CreateUnnamedFile(state);
  if (unnamed.outcome != StepOutcome::kUnsupported) return unnamed;
  StepResult named;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    named = CreateNamedFile(state, TemporaryName(state.target_path));
    if (named.outcome != StepOutcome::kNameTaken) break;
  }
  return named;
}

// Makes the new file beside the target, with the old file's owner, group
// and permission bits. False, with nothing left behind, when the new file
// cannot be had or cannot keep them (the old one is then rewritten in
// place); a refusal that rewriting would meet too is raised.
bool BeginNewFile(ReplacementState& state, const OldFile& old) {
  RemoveStaleTemporaries(state.target_path);
  const StepResult made = CreateNewFile(state);
  if (made.outcome != StepOutcome::kDone) {
    // With no old file to rewrite, every refusal stands.
    if (!old.exists || made.outcome != StepOutcome::kNotHere) {
      RaiseRefusal(made, FileRequest::kOpenForWriting, DirectoryOf(state.target_path));
    }
    return false;
  }
  if (!GiveOldFilesTerms(state, old)) {
    DropNewFile(state);
    return false;
  }
  state.way = ReplacementWay::kRename;
  return true;
}

// Gives the unnamed new file a temporary name beside the target.
void NameTheNewFile(ReplacementState& state) {
  StepResult named;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    named = NameUnnamedFile(state, TemporaryName(state.target_path));
    if (named.outcome == StepOutcome::kDone) return;
    if (named.outcome != StepOutcome::kNameTaken) break;
  }
  RaiseRefusal(named, FileRequest::kClose, DirectoryOf(state.target_path));
}

// Takes the old file for a rewrite in place at the commit.
void RewriteAtTheCommit(ReplacementState& state, FileHandle old_file) {
  state.way = ReplacementWay::kInPlace;
  state.file = std::move(old_file);
}

void CommitByRename(ReplacementState& state) {
  // The bytes reach the disk before the new name does, so that a crash
  // leaves the old file or the whole new one. The directory is not
  // flushed: after a crash the name shows the old file or the new one.
  FlushNewFile(state);
  if (state.made_unnamed) NameTheNewFile(state);
  const StepResult moved = MoveOverTarget(state);
  if (moved.outcome == StepOutcome::kDone) return;
  if (moved.outcome != StepOutcome::kNotHere) {
    RaiseRefusal(moved, FileRequest::kClose, state.target_path);
  }
  // A reader holds the old file open, or it may be written but not
  // removed: the old file itself is rewritten.
  DropNewFile(state);
  RewriteAtTheCommit(state, OpenOldFile(state, false).file);
  RewriteInPlace(state);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinedPath(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string TemporaryPrefix(const std::string& target_path) {
  return "." + BaseNameOf(target_path).substr(0, kLongestEntryName - kSuffixLength - 2) + ".";
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!IsSuffixLetter(name[i])) return false;
  }
  return true;
}

ReplacementState::~ReplacementState() { AbandonReplacement(*this); }

Replacement::Replacement() noexcept = default;
Replacement::~Replacement() = default;
Replacement::Replacement(Replacement&& other) noexcept = default;
Replacement& Replacement::operator=(Replacement&& other) noexcept = default;

// Changing the state changes the replacement: not a reference to const.
// cppcheck-suppress constParameter
ReplacementState& StateOf(Replacement& replacement) { return *replacement.state_; }
const ReplacementState& StateOf(const Replacement& replacement) { return *replacement.state_; }

Replacement BeginReplacement(const std::string& path) {
  Replacement replacement;
  replacement.state_ = std::make_unique<ReplacementState>();
  ReplacementState& state = *replacement.state_;
  FindTarget(path, state);
  for (int attempt = 0;; ++attempt) {
    // Nothing is created where a link points and nothing is.
    OldFile old = OpenOldFile(state, !state.target_linked);
    if (old.rename_keeps_it) {
      // One file open at a time: the old one is closed before the new one
      // is made (and opened again should it have to be rewritten after all).
      old.file.Close(FileRequest::kOpenForWriting);
      if (BeginNewFile(state, old)) return replacement;
      old.file = OpenOldFile(state, false).file;
    }
    // The directory takes no new entry, or a new file would lose something
    // of the old one (or it has no link left: another run has just replaced
    // it): the old file itself is rewritten at the commit. A file that
    // another run replaced meanwhile is no longer the one to rewrite: the
    // name is opened again.
    if (HoldForRewriting(state, old.file)) {
      RewriteAtTheCommit(state, std::move(old.file));
      return replacement;
    }
    // Other runs keep replacing it: as a lock held by another program.
    if (attempt == kMostReopens) throw Failure(FailureKind::kPermissionDenied);
  }
}

void WriteReplacement(Replacement& replacement, const unsigned char* bytes, std::size_t size) {
  ReplacementState& state = StateOf(replacement);
  // The bytes are kept also when they go to a new file: should the commit
  // find that the old file may not be replaced by another, the old file is
  // rewritten with them.
  try {
    state.pending.append(reinterpret_cast<const char*>(bytes), size);
  } catch (const std::bad_alloc&) {
    throw Failure(FailureKind::kOutOfMemory);
  }
  if (state.way == ReplacementWay::kRename) WriteNewFile(state, bytes, size);
}

void CommitReplacement(Replacement& replacement) {
  ReplacementState& state = StateOf(replacement);
  try {
    if (state.way == ReplacementWay::kRename) {
      CommitByRename(state);
    } else {
      RewriteInPlace(state);
    }
    state.file.Close(FileRequest::kClose);
  } catch (const Failure&) {
    AbandonReplacement(state);
    throw;
  }
  state.pending.clear();
}

void AbandonReplacement(ReplacementState& state) noexcept {
  DropNewFile(state);
  state.pending.clear();
}

}  // namespace kelvrn::platform
