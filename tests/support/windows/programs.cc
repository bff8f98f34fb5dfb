// The programs a test starts on Windows: CreateProcessW with the command
// line the test gives, or the program's quoted name followed by the
// arguments, an environment block of its own, standard output and error in
// files, standard input from NUL; and this process's standard output
// captured.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/windows/windows_support.h"

namespace kelvrn::testing {
namespace {

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a capture file");
  return file;
}

}  // namespace

ProgramRun RunCommandLine(const std::string& command_line, const ProgramOptions& options,
                          const std::string& program) {
  if (!options.arguments.empty()) throw std::logic_error("the command line holds the arguments");
  const TempDir capture;
  const std::wstring out_path = FileSystemPath(capture.File("stdout")).wstring();
  const std::wstring err_path = FileSystemPath(capture.File("stderr")).wstring();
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

    // The program inherits its three standard handles and nothing else: not
    // the files that other threads of the test have open meanwhile.
    HANDLE inherited[] = {in, out, err};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_bytes(list_size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof(inherited), nullptr, nullptr)) {
      for (const HANDLE handle : inherited) CloseHandle(handle);
      throw std::runtime_error("cannot name the handles the program inherits");
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    // Wine now and then refuses to start a process with an internal error
    // while many are started, before the program runs: only such a start is
    // tried again, a few times.
    BOOL started = FALSE;
    for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
      started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                               block.data(), directory.empty() ? nullptr : directory.c_str(),
                               &startup.StartupInfo, &process);
      if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    DeleteProcThreadAttributeList(list);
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
