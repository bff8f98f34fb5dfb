// The helpers on POSIX: scratch directories and the programs a test starts
// (fork and exec), the forked runs and the test users.
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "platform/process.h"
#include "run/run_sequence.h"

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

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void SetWrittenSecondsAgo(const std::string& path, long long seconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the times of " + path);
  }
}

namespace {

struct Arguments {
  std::vector<std::string> argument_storage;
  std::vector<std::string> environment_storage;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit Arguments(const ProgramOptions& options) : environment_storage(options.environment) {
    argument_storage.emplace_back(ProgramPath());
    argument_storage.insert(argument_storage.end(), options.arguments.begin(),
                            options.arguments.end());
    for (auto& argument : argument_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& entry : environment_storage) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
};

// In the child: standard input from /dev/null, output and errors to the
// given descriptors, the limits, then the program. Never returns.
[[noreturn]] void ExecProgram(const ProgramOptions& options, Arguments& arguments, int out,
                              int err) {
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    _exit(126);
  }
  if (options.file_size_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                 static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.open_files_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.open_files_limit),
                 static_cast<rlim_t>(options.open_files_limit)};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  signal(SIGXFSZ, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  execve(arguments.argv[0], arguments.argv.data(), arguments.envp.data());
  _exit(127);
}

void Wait(int pid, ProgramRun& run) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.end_signal = WTERMSIG(status);
}

// Everything until the writing end closes; closes the reading end.
std::string ReadToEnd(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(fd);
  return bytes;
}

// Starts the program with its standard output on a pipe; a small pipe makes
// it block in a write once it has more to say than a page.
StartedProgram Start(const ProgramOptions& options, bool small_pipe) {
  StartedProgram program;
  program.capture = std::make_unique<TempDir>();
  program.errors_path = program.capture->File("stderr");
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  if (small_pipe) fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  Arguments arguments(options);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(pipe_ends[0]);
    ExecProgram(options, arguments, pipe_ends[1],
                open(program.errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  }
  close(pipe_ends[1]);
  program.pid = child;
  program.output_pipe = pipe_ends[0];
  return program;
}

}  // namespace

ProgramRun RunProgram(const ProgramOptions& options) {
  // Standard output goes through a pipe, so that a file-size limit set for
  // the program cuts its files, not what the test captures of its screen.
  StartedProgram program = Start(options, false);
  return FinishProgram(program);
}

StartedProgram StartProgram(const ProgramOptions& options) { return Start(options, true); }

void SignalProgram(const StartedProgram& program, int signal_number) {
  kill(program.pid, signal_number);
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      output_pipe(std::exchange(other.output_pipe, -1)),
      early_output(std::move(other.early_output)),
      errors_path(std::move(other.errors_path)),
      capture(std::move(other.capture)) {}

StartedProgram::~StartedProgram() {
  if (output_pipe >= 0) close(output_pipe);
  if (pid > 0) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void WaitForOutput(StartedProgram& program) {
  char byte = 0;
  ssize_t n = 0;
  do {
    n = read(program.output_pipe, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) program.early_output += byte;
}

ProgramRun FinishProgram(StartedProgram& program) {
  ProgramRun run;
  run.output = program.early_output + ReadToEnd(program.output_pipe);
  Wait(program.pid, run);
  run.errors = ReadBytes(program.errors_path);
  program.pid = -1;
  program.output_pipe = -1;
  program.capture.reset();
  return run;
}

ProgramRun RunSequenceForked(const std::vector<std::string>& arguments,
                             const std::function<void()>& prepare,
                             const std::vector<std::string>& environment) {
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");
  std::vector<std::string> storage = {"kelvrn"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<const char*> argv;
  argv.reserve(storage.size() + 1);
  for (const std::string& argument : storage) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (prepare) prepare();
    _exit(RunSequence(platform::JoinedArguments(static_cast<int>(argv.size()) - 1, argv.data()),
                      envp.data()));
  }
  ProgramRun run;
  Wait(child, run);
  run.output = ReadBytes(out_path);
  run.errors = ReadBytes(err_path);
  return run;
}

std::string CannotRunAs(const std::string& user) {
  if (geteuid() != 0) {
    return "not run as root: runs as " + user + " only when the tests run as root";
  }
  if (getpwnam(user.c_str()) == nullptr) {
    return "no user " + user + " here: run tests/make-test-users as root to make it";
  }
  return std::string();
}

int RunAsUser(const std::string& user, const std::function<int()>& body) {
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no user " + user);
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  // The user's own scratch directory, for what the body makes there (the
  // capture of a program's output): TMPDIR may be one only root can write.
  const TempDir scratch;
  MakeReachable(scratch.path());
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
  MakeReachable(capture.path());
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

void MakeReachable(const std::string& path) {
  std::filesystem::path at = std::filesystem::absolute(path);
  for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
    std::error_code ignored;
    std::filesystem::permissions(at,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ignored);
  }
}

}  // namespace kelvrn::testing
