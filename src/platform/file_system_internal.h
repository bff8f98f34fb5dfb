// The platform layer's own part of the file system: what a replacement of a
// file keeps while it is under way, and the calls that each platform makes
// for it. The rules of a replacement (the temporary names, the sweep of the
// temporaries that ended runs left, the choice of the way, the commit) are
// the same on every platform (platform/replacement.cc); the calls below are
// each platform's own (platform/posix/, platform/windows/).
//
// Paths here are in this system's form, the parts after "/" joined with
// "/" (on Windows the first part the root, "/C:/GT/kelvrn.dat"); each
// platform turns them into its own where it makes a call.
//
// Nothing above the platform layer includes this header.
#ifndef KELVRN_PLATFORM_FILE_SYSTEM_INTERNAL_H_
#define KELVRN_PLATFORM_FILE_SYSTEM_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelvrn::platform {

// The kind of a refusal of `request` that no more particular rule of a
// platform's error table names: file not found for a reading open, too many
// files for a writing open, a bad record number for the length of a file,
// path or file access error for the rest. The same on every platform.
FailureKind OtherRefusalKind(FileRequest request);

// The longest path, in bytes, that the file system takes.
std::size_t LongestPath();

// Whether the directory entry `path` exists; a symbolic link counts as
// itself. Other refusals get the kind they have for `request`.
LookUp ProbeEntry(const std::string& path, FileRequest request);

// The names in `directory`, "." and ".." left out, into `names`.
LookUp ListDirectory(const std::string& directory, std::vector<std::string>& names,
                     FileRequest request);

// What a look at the file system is at: a directory entry, or a
// directory's list.
enum class LookAt { kEntry, kList };

// One row of a platform's table of system error numbers: the kind of a
// refusal for each request (the length of a file aside) and what each look
// makes of it (kFailed: the refusal stands).
struct ErrorMeaning {
  FailureKind reading_open;  // ReadShared and Read opens
  FailureKind other_open;    // RandomReadShared and Write opens
  FailureKind other;         // reads, writes, closing
  LookUpStatus entry = LookUpStatus::kFailed;
  LookUpStatus list = LookUpStatus::kFailed;
};

// The kind of a refusal of `request` whose error has `meaning`; the
// request's other refusal when no row names the error (null), and always
// for the length of a file.
FailureKind KindOfRefusal(const ErrorMeaning* meaning, FileRequest request);

// What a look makes of an error with `meaning`: kFailed when no row names
// it (null).
LookUpStatus LookUpStatusOf(const ErrorMeaning* meaning, LookAt at);

// How a replacement reaches the file.
enum class ReplacementWay {
  // The new bytes go to a new file beside the old one, which takes the old
  // file's name in one rename at the commit: other programs see the old
  // file or the whole new one, never a part.
  kRename,
  // The old file itself is rewritten at the commit: the new bytes from its
  // start in one write, the file cut to their length, flushed. On POSIX the
  // file is locked (flock, exclusive) from BeginReplacement to the end of
  // the commit, so that runs at once rewrite it one after the other;
  // SIGTERM and SIGHUP wait from the write to the cut; a write refused part
  // way leaves the file cut at what was written. Readers take no lock: one
  // that reads during the commit may see new bytes over old ones.
  kInPlace,
};

// A replacement under way. Going, it abandons what is not committed: the
// new file goes, the old one stays as it was.
struct ReplacementState {
  ReplacementState() = default;
  ~ReplacementState();
  ReplacementState(const ReplacementState&) = delete;
  ReplacementState& operator=(const ReplacementState&) = delete;

  ReplacementWay way = ReplacementWay::kRename;
  FileHandle file;             // the new file (kRename), or the old one (kInPlace)
  std::string target_path;     // the file that is replaced, links followed
  bool target_linked = false;  // the target's own name came from a link: nothing is made there
  std::string temporary_path;  // kRename: the new file's name beside the target, once it has one
  bool made_unnamed = false;   // kRename: the new file had no name until the commit gave it one
  int cleanup_slot = -1;       // where the clean-up at an end signal finds the name (-1: none)
  // The new bytes: written to the old file at a rewrite in place, which the
  // commit of a rename may have to fall back on.
  std::string pending;
};

// The state of a replacement that BeginReplacement made.
ReplacementState& StateOf(Replacement& replacement);
const ReplacementState& StateOf(const Replacement& replacement);

inline ReplacementWay WayOf(const Replacement& replacement) { return StateOf(replacement).way; }

// Drops what is not committed, as the owner's going does. Raises nothing.
void AbandonReplacement(ReplacementState& state) noexcept;

// The rules of the temporary names and of the sweep, the same on every
// platform, so that runs of nodes on different systems that share a
// directory sweep each other's leftovers.
//
// A temporary is "." + the target's name, cut so that the whole stays
// within the longest name of an entry, + "." + six letters (either case)
// or digits. One left for longer than kStaleSeconds belongs to no run still
// under way (a run writes its few lines in well under a second); a later
// run beside it removes it, before it makes its own new file.
inline constexpr std::size_t kLongestEntryName = 255;
inline constexpr std::size_t kSuffixLength = 6;
inline constexpr std::int64_t kStaleSeconds = 300;

// "." + the target's name (cut) + ".": the start of its temporaries' names.
std::string TemporaryPrefix(const std::string& target_path);

// True when `name` is the prefix and six letters or digits.
bool IsTemporaryName(const std::string& name, const std::string& prefix);

// The directory part and the last part of a path of this system, and the
// path of the entry `name` in `directory`.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
std::string JoinedPath(const std::string& directory, const std::string& name);

// What a platform's call made of a step of the replacement.
enum class StepOutcome {
  kDone,
  kNameTaken,    // an entry of that name exists: another name is tried
  kNotHere,      // the directory takes no new entry, or the old file may not be
                 // replaced by another: a rewrite in place serves instead
  kUnsupported,  // the file system has no such files (an unnamed new file)
  kRefused,      // any other refusal: it stands
};
struct StepResult {
  StepOutcome outcome = StepOutcome::kDone;
  unsigned long error = 0;  // unless kDone: the platform's error number
  const char* call = "";    // and the call that met it
};

// Raises the failure of the step's refusal, met by `request` on `path`.
[[noreturn]] void RaiseRefusal(const StepResult& refused, FileRequest request,
                               const std::string& path);

// The old file that a replacement finds.
struct OldFile {
  FileHandle file;  // open for writing, not cut; not open when the file is missing
  bool exists = false;
  // A new file under its name loses nothing of it. POSIX: it has one link
  // only, and the new file can be given its owner and group. Elsewhere
  // always: a platform refuses the steps that would lose something.
  bool rename_keeps_it = true;
  // What a new file in its place is given, where the platform keeps it
  // (POSIX; 0 elsewhere): the owner, the group, the permission bits.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permission_bits = 0;
};

// The calls of a replacement, each platform's own.

// Finds the file that `path` names, links followed under the platform's
// rules: state.target_path and state.target_linked. Refusals raise.
void FindTarget(const std::string& path, ReplacementState& state);

// Opens the old file at state.target_path for writing without losing a
// byte. It must be a regular file that the user may write. A missing file
// gives one that does not exist, or, unless `may_be_missing`, is refused as
// a missing directory is. The platform may set state.target_path to the
// name as the directory spells it. Refusals raise.
OldFile OpenOldFile(ReplacementState& state, bool may_be_missing);

// Takes the open old file for a rewrite in place (POSIX: its lock, under a
// bounded wait); false when it is no longer the file under the target's
// name (another run has replaced it meanwhile), true everywhere else.
bool HoldForRewriting(const ReplacementState& state, const FileHandle& old_file);

// A new file in the target's directory that has no name (into state.file,
// state.made_unnamed); kUnsupported where there are none.
StepResult CreateUnnamedFile(ReplacementState& state);

// A new file named `path`, only where no entry has that name (into
// state.file and state.temporary_path).
StepResult CreateNamedFile(ReplacementState& state, const std::string& path);

// Gives the new file the old one's owner, group and permission bits; false,
// for a rewrite in place, when the file system will not have them. Other
// refusals raise.
bool GiveOldFilesTerms(ReplacementState& state, const OldFile& old);

// Writes all the bytes to the new file (a write that takes no byte is disk
// full); refusals raise.
void WriteNewFile(const ReplacementState& state, const unsigned char* bytes, std::size_t size);

// Flushes the new file's bytes to the disk; refusals raise.
void FlushNewFile(const ReplacementState& state);

// Gives the unnamed new file the name `path` (state.temporary_path).
StepResult NameUnnamedFile(ReplacementState& state, const std::string& path);

// Moves the new file, flushed and named, over the target in one step, and
// closes it; kNotHere when the old file may not be replaced by another.
StepResult MoveOverTarget(ReplacementState& state);

// Rewrites the old file (state.file) with state.pending: from its start,
// cut at their end, flushed. Refusals raise.
void RewriteInPlace(ReplacementState& state);

// Closes the new file and removes its name, if it has one. Raises nothing.
void DropNewFile(ReplacementState& state) noexcept;

// Seconds since the regular file `path` last changed; nothing for any other
// entry, or one that cannot be looked at.
std::optional<std::int64_t> SecondsSinceChange(const std::string& path);

// Removes the entry; a refusal is ignored.
void RemoveEntry(const std::string& path) noexcept;

// A number that differs from run to run, for the temporary names.
std::uint64_t NameSeed();

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_FILE_SYSTEM_INTERNAL_H_
