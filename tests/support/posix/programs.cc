// The programs a test starts on POSIX (fork and exec, output on a pipe),
// the forked whole runs, and this process's standard output captured.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/process_internal.h"
#include "run/run_sequence.h"
#include "support/posix/posix_support.h"
#include "support/test_support.h"

namespace kelvrn::testing {

namespace {

struct Arguments {
  std::vector<std::string> argument_storage;
  std::vector<std::string> environment_storage;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit Arguments(const ProgramOptions& options)
      : argument_storage(ProgramCommand()), environment_storage(options.environment) {
    argument_storage.insert(argument_storage.end(), options.arguments.begin(),
                            options.arguments.end());
    for (auto& argument : argument_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& entry : environment_storage) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
};

// In the child: standard input from /dev/null, output and errors to the
// given descriptors, the limit, then the program. Never returns.
[[noreturn]] void ExecProgram(const ProgramOptions& options, long file_size_limit,
                              Arguments& arguments, int out, int err) {
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    _exit(126);
  }
  if (file_size_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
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
StartedProgram Start(const ProgramOptions& options, long file_size_limit, bool small_pipe) {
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
    ExecProgram(options, file_size_limit, arguments, pipe_ends[1],
                open(program.errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  }
  close(pipe_ends[1]);
  program.pid = child;
  program.output_pipe = pipe_ends[0];
  return program;
}

}  // namespace

std::vector<std::string> ProgramCommand() {
#ifdef KELVRN_PROGRAM_EMULATOR
  return {KELVRN_PROGRAM_EMULATOR, ProgramPath()};
#else
  return {ProgramPath()};
#endif
}

ProgramRun RunProgram(const ProgramOptions& options) {
  return RunProgramWithFileSizeLimit(options, -1);
}

ProgramRun RunProgramWithFileSizeLimit(const ProgramOptions& options, long bytes) {
  // Standard output goes through a pipe, so that a file-size limit set for
  // the program cuts its files, not what the test captures of its screen.
  StartedProgram program = Start(options, bytes, false);
  return FinishProgram(program);
}

StartedProgram StartProgram(const ProgramOptions& options) { return Start(options, -1, true); }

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

LoopBeside StartLoopBeside(const std::function<std::string()>& step) {
  int stop[2];
  int report[2];
  if (pipe2(stop, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(stop[1]);
    close(report[0]);
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    long steps = 0;
    std::string first;
    char byte;
    // Until the test closes its end: then the read finds the end of the pipe.
    while (read(stop[0], &byte, 1) != 0) {
      std::string said = step();
      ++steps;
      if (first.empty()) first = std::move(said);
    }
    const std::string message = std::to_string(steps) + "\n" + first;
    for (std::size_t at = 0; at < message.size();) {
      const ssize_t n = write(report[1], message.data() + at, message.size() - at);
      if (n <= 0) _exit(1);
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(stop[0]);
  close(report[1]);
  return {child, stop[1], report[0]};
}

LoopReport StopLoopBeside(LoopBeside& loop) {
  close(std::exchange(loop.stop_pipe, -1));
  const std::string message = ReadToEnd(std::exchange(loop.report_pipe, -1));
  ProgramRun ended;
  Wait(std::exchange(loop.pid, -1), ended);
  const std::size_t line_end = message.find('\n');
  if (ended.exit_status != 0 || line_end == std::string::npos) {
    throw std::runtime_error("the loop beside the runs did not end as it should");
  }
  return {std::stol(message.substr(0, line_end)), message.substr(line_end + 1)};
}

std::string CaptureStandardOutput(const std::function<void()>& body) {
  TempDir dir;
  const std::string path = dir.File("stdout");
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || file < 0) throw std::runtime_error("cannot capture standard output");
  dup2(file, STDOUT_FILENO);
  close(file);
  // Standard output comes back also when the body throws.
  struct Restore {
    int saved;
    ~Restore() {
      std::fflush(stdout);
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  } restore{saved};
  body();
  std::fflush(stdout);
  return ReadBytes(path);
}

}  // namespace kelvrn::testing
