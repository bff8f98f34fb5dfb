// The test helpers that start programs and make scratch directories, on
// Windows: CreateProcessW with the command line the test gives, or the
// program's quoted name followed by the arguments, an environment block of
// its own, standard output and error in files, standard input from NUL.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn::testing {
namespace {

// Test texts are ASCII or UTF-8.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a capture file");
  return file;
}

}  // namespace

std::string ScratchParent() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary directory");
  return std::filesystem::path(base).string();
}

// Windows has no socket in a scratch directory that needs a short name.
std::string ShortScratchParent() { return ScratchParent(); }

TempDir::TempDir(const std::string& parent_name) {
  // Names in lower case only, as on every platform (see the POSIX helper).
  static unsigned counter = 0;
  const std::filesystem::path parent(parent_name);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate =
        parent /
        ("kelvrn-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate.string();
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a scratch directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files cannot be removed on Windows: make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "\\" + name; }

void SetWrittenSecondsAgo(const std::string& path, long long seconds) {
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
  then.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
  const FILETIME written{then.LowPart, then.HighPart};
  const BOOL set = SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!set) throw std::runtime_error("cannot set the times of " + path);
}

ProgramRun RunCommandLine(const std::string& command_line, const ProgramOptions& options,
                          const std::string& program) {
  if (!options.arguments.empty()) throw std::logic_error("the command line holds the arguments");
  const TempDir capture;
  const std::wstring out_path = Wide(capture.File("stdout"));
  const std::wstring err_path = Wide(capture.File("stderr"));
  ProgramRun run;
  {
    const HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);

    const std::wstring application = Wide(program);
    std::wstring line = Wide(command_line);
    // The block: NAME=value entries, each ended by a NUL, one more NUL last.
    std::wstring block;
    for (const std::string& entry : options.environment) {
      block += Wide(entry);
      block += L'\0';
    }
    block += L'\0';
    block += L'\0';
    const std::wstring directory = Wide(options.working_directory);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(
        application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
        block.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("cannot start the program");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.exit_status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  run.output = ReadBytes(capture.File("stdout"));
  run.errors = ReadBytes(capture.File("stderr"));
  return run;
}

ProgramRun RunProgram(const ProgramOptions& options) {
  // The program reads the text after its name itself: each argument follows
  // after one blank, as typed, so that the program finds the arguments
  // joined with single blanks, as on every platform.
  std::string line = std::string("\"") + ProgramPath() + "\"";
  for (const std::string& argument : options.arguments) line += " " + argument;
  ProgramOptions whole = options;
  whole.arguments.clear();
  return RunCommandLine(line, whole, ProgramPath());
}

}  // namespace kelvrn::testing
