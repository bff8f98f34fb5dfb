// The unprivileged test users: a forked child that takes a user's IDs, and
// the built program run by it.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn::testing {

namespace {

// The directories from the root down to `path`, and, when `path` passes
// through symbolic links, those down to where it leads.
std::vector<std::string> DirectoriesOnTheWayTo(const std::string& path) {
  std::vector<std::string> directories;
  std::error_code ignored;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, ignored);
  for (const std::filesystem::path& end : {std::filesystem::path(path), real}) {
    std::filesystem::path at;
    for (const std::filesystem::path& part : end) {
      at /= part;
      directories.push_back(at.string());
    }
  }
  return directories;
}

}  // namespace

std::string CannotRunAs(const std::string& user) {
  if (geteuid() != 0) {
    return "not run as root: runs as " + user + " only when the tests run as root";
  }
  if (getpwnam(user.c_str()) == nullptr) {
    return "no user " + user + " here: run tests/make-test-users as root to make it";
  }
  return CannotReachScratch();
}

std::string CannotReachScratch() {
  const std::string parent = ScratchParent();
  for (const std::string& directory : DirectoriesOnTheWayTo(parent)) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      std::string why = "the test users cannot reach the scratch directories in " + parent;
      why += ": " + directory;
      why +=
          " is not searchable by every user (the tests change no mode they did not set); "
          "run them with TMPDIR set to a directory that every user may search, such as /tmp";
      return why;
    }
  }
  return std::string();
}

void LetEveryoneSearch(const std::string& dir) {
  const std::string scratch = ScratchParent() + "/kelvrn-test-";
  if (!StartsWith(dir, scratch) || dir.find("/..") != std::string::npos) {
    throw std::invalid_argument(dir + " is no scratch directory of the tests");
  }
  std::filesystem::permissions(dir,
                               std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
}

int RunAsUser(const std::string& user, const std::function<int()>& body) {
  const std::string cannot = CannotRunAs(user);
  if (!cannot.empty()) throw std::runtime_error(cannot);
  const passwd* entry = getpwnam(user.c_str());
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  // The user's own scratch directory, for what the body makes there (the
  // capture of a program's output): TMPDIR may be one only root can write.
  // The directories above it are every user's to search (CannotRunAs).
  const TempDir scratch;
  if (chown(scratch.path().c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  // The built program may lie below a directory that only root may search
  // (a checkout in /root): the user runs a copy of it from the scratch
  // directory.
  const std::string program = scratch.File("kelvrn");
  std::filesystem::copy_file(ProgramPath(), program);
  std::filesystem::permissions(
      program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Groups first: once the user ID is given up, they cannot be changed.
    if (initgroups(user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
    setenv("TMPDIR", scratch.path().c_str(), 1);
    UseProgramAt(program);
    _exit(body());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramRun RunProgramAsUser(const std::string& user, const ProgramOptions& options) {
  // The child's run comes back through files that the user may write.
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no user " + user);
  TempDir capture;
  if (chown(capture.path().c_str(), entry->pw_uid, entry->pw_gid) != 0) {
    throw std::runtime_error("cannot give " + capture.path() + " to " + user);
  }
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");
  const std::string status_path = capture.File("status");
  const int status = RunAsUser(user, [&] {
    const ProgramRun run = RunProgram(options);
    WriteBytes(out_path, run.output);
    WriteBytes(err_path, run.errors);
    WriteBytes(status_path, std::to_string(run.exit_status) + " " + std::to_string(run.end_signal));
    return 0;
  });
  if (status != 0) throw std::runtime_error("the run as " + user + " did not come back");
  ProgramRun run;
  run.output = ReadBytes(out_path);
  run.errors = ReadBytes(err_path);
  std::istringstream(ReadBytes(status_path)) >> run.exit_status >> run.end_signal;
  return run;
}

}  // namespace kelvrn::testing
