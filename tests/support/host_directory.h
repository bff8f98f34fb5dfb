// The one builder of host directories in the tests: a scratch directory
// holding the host's files as a layout gives them, by default the example
// host of examples/.
#ifndef KELVRN_TESTS_SUPPORT_HOST_DIRECTORY_H_
#define KELVRN_TESTS_SUPPORT_HOST_DIRECTORY_H_

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace kelvrn::testing {

// The host's files by the names the program asks for.
inline constexpr char kCallerFileName[] = "gtuser.bbs";
inline constexpr char kConfigurationName[] = "gt.cnf";
inline constexpr char kUserControlFileName[] = "_user.ctl";
inline constexpr char kHandOffFileName[] = "kelvrn.dat";

// What one of a layout's files is.
enum class HostFileKind {
  kExample,    // the file of examples/
  kBytes,      // bytes of the test's own
  kNone,       // no file
  kDirectory,  // a directory in the file's place
};
inline constexpr HostFileKind kNoFile = HostFileKind::kNone;
inline constexpr HostFileKind kADirectory = HostFileKind::kDirectory;

// One of the host's files in a layout: the example's by default, bytes
// given as a text, or kNoFile or kADirectory. The constructors are
// implicit, so that a layout names a file's bytes or kind plainly.
struct HostFile {
  HostFile() = default;
  HostFile(std::string file_bytes) : kind(HostFileKind::kBytes), bytes(std::move(file_bytes)) {}
  HostFile(const char* file_bytes) : HostFile(std::string(file_bytes)) {}
  HostFile(HostFileKind file_kind) : kind(file_kind) {}

  HostFileKind kind = HostFileKind::kExample;
  std::string bytes;
};

// The lines, each ended by a carriage return and a line feed.
std::string Lines(const std::vector<std::string>& lines);

// A 512-byte user record: zeros, with the name (cut to 31 bytes) in the name
// field, bytes 1 to 31.
std::string UserRecord(const std::string& name);

// A user control file: one UserRecord for each name.
std::string UserRecords(const std::vector<std::string>& names);

// A host directory as a test lays it out. Left as it is, it is the example
// host: MARY JONES online, record 12 of 13 in the user control file,
// settings WF 1, DU 0, HF 25, OF -2, FG 7, no LAN path, and the hand-off
// file of a run for ANNA BERG.
struct HostLayout {
  // The home path's directory below the scratch directory, parts separated
  // by slashes ("my board", "drive_c/GT"); empty for the scratch directory.
  std::string home_directory{};
  HostFile caller_file{};
  // In its bytes, "{lan}" stands for the LAN directory's path (LanPath).
  HostFile configuration{};
  // In the LAN directory when the layout has one, else in the home.
  HostFile user_control_file{};
  HostFile hand_off_file{};
  // A directory below the scratch directory for the user control file;
  // empty for none.
  std::string lan_directory{};
  // The files named in upper case, as DOS names them (by the names the
  // program asks for: "gt.cnf"); the others are named as it asks.
  std::vector<std::string> upper_case{};
  // More files below the scratch directory: path (slashes), bytes.
  std::vector<std::pair<std::string, std::string>> other_files{};
};

// Every one of the host's files, for HostLayout::upper_case.
inline const std::vector<std::string> kAllHostFiles = {kCallerFileName, kConfigurationName,
                                                       kUserControlFileName, kHandOffFileName};

// A fresh scratch directory holding the layout, removed with everything in
// it when the object goes.
class HostDirectory {
 public:
  explicit HostDirectory(const HostLayout& layout = {});
  // The scratch directory in `scratch_parent`.
  HostDirectory(const HostLayout& layout, const std::string& scratch_parent);

  // The scratch directory.
  const std::string& root() const { return root_.path(); }
  // The home path's directory.
  const std::string& home() const { return home_; }
  // The LAN directory, or "" when the layout has none.
  const std::string& lan() const { return lan_; }
  // The LAN directory with slashes for separators, as a configuration of
  // the layout names it ("{lan}"): a form the program takes everywhere.
  std::string LanPath() const;
  // A host file by the name the program asks for ("gt.cnf"), as the layout
  // spells it, in the directory the program looks for it in. A file the
  // layout does not have is spelled as the program makes it.
  std::string File(const std::string& name) const;
  const HostLayout& layout() const { return layout_; }

 private:
  void Make();

  HostLayout layout_;
  TempDir root_;
  std::string home_;
  std::string lan_;
};

}  // namespace kelvrn::testing

#endif  // KELVRN_TESTS_SUPPORT_HOST_DIRECTORY_H_
