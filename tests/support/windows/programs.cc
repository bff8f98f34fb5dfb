// The programs a test starts on Windows: CreateProcessW with a command line
// quoted as the C runtime parses it, an environment block of its own,
// standard output and error in files, standard input from NUL; and this
// process's standard output captured.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn::testing {
namespace {

// One argument as the C runtime reads it back: quoted when it holds a blank,
// a tab or a quote, or is empty; a quote escaped by a backslash, and the
// backslashes before a quote (or before the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a capture file");
  return file;
}

}  // namespace

ProgramRun RunProgram(const ProgramOptions& options) {
  const TempDir capture;
  const std::wstring out_path = FileSystemPath(capture.File("stdout")).wstring();
  const std::wstring err_path = FileSystemPath(capture.File("stderr")).wstring();
  ProgramRun run;
  {
    const HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);

    const std::wstring program = Wide(ProgramPath());
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::string& argument : options.arguments) {
      line += L' ';
      AppendQuoted(line, Wide(argument));
    }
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
        program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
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

std::string CaptureStandardOutput(const std::function<void()>& body) {
  TempDir dir;
  const std::string path = dir.File("stdout");
  std::fflush(stdout);
  // The C runtime's descriptor 1 and the process's standard output handle,
  // which the console writes to, both go to the file.
  const HANDLE saved_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  const int saved = _dup(1);
  const int file = _wopen(FileSystemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
  if (saved < 0 || file < 0) throw std::runtime_error("cannot capture standard output");
  _dup2(file, 1);
  _close(file);
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  // Standard output comes back also when the body throws.
  struct Restore {
    int saved;
    HANDLE saved_handle;
    ~Restore() {
      std::fflush(stdout);
      _dup2(saved, 1);
      _close(saved);
      SetStdHandle(STD_OUTPUT_HANDLE, saved_handle);
    }
  } restore{saved, saved_handle};
  body();
  std::fflush(stdout);
  return ReadBytes(path);
}

}  // namespace kelvrn::testing
