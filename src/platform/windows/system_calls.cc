#include "platform/windows/system_calls.h"

#include <windows.h>

#include <cstddef>

// The C runtime's own splitting of the UTF-16 command line (msvcrt).
extern "C" {
struct KelvrnStartupInfo {
  int new_mode;  // cppcheck-suppress unusedStructMember ; read by the runtime
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                   KelvrnStartupInfo* startup);
}

namespace kelvrn::platform::windows {
namespace {

int RealGetMainArgs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                    void* startup) {
  return __wgetmainargs(argc, argv, environment, expand_wildcards,
                        static_cast<KelvrnStartupInfo*>(startup));
}

constexpr SystemCallTable kRealCalls = {
    CreateFileW,
    ReadFile,
    WriteFile,
    SetFilePointerEx,
    GetFileSizeEx,
    GetFileType,
    SetFileInformationByHandle,
    SetEndOfFile,
    FlushFileBuffers,
    MoveFileExW,
    DeleteFileW,
    CloseHandle,
    FindFirstFileW,
    FindFirstFileExW,
    FindNextFileW,
    FindClose,
    GetFileAttributesW,
    GetFileAttributesExW,
    GetFullPathNameW,
    GetCurrentDirectoryW,
    GetFinalPathNameByHandleW,
    GetStdHandle,
    GetConsoleMode,
    GetConsoleScreenBufferInfo,
    GetConsoleCursorInfo,
    SetConsoleCursorInfo,
    SetConsoleTextAttribute,
    SetConsoleCursorPosition,
    WriteConsoleOutputW,
    FillConsoleOutputCharacterW,
    FillConsoleOutputAttribute,
    ScrollConsoleScreenBufferW,
    WriteConsoleW,
    FlushConsoleInputBuffer,
    ReadConsoleInputW,
    GetConsoleOutputCP,
    SetConsoleCtrlHandler,
    GetEnvironmentStringsW,
    RealGetMainArgs,
    nullptr,
};

SystemCallTable table = kRealCalls;
long calls_made = 0;

constexpr const char* kNames[] = {
    "CreateFileW",
    "ReadFile",
    "WriteFile",
    "SetFilePointerEx",
    "GetFileSizeEx",
    "GetFileType",
    "SetFileInformationByHandle",
    "SetEndOfFile",
    "FlushFileBuffers",
    "MoveFileExW",
    "DeleteFileW",
    "CloseHandle",
    "FindFirstFileW",
    "FindFirstFileExW",
    "FindNextFileW",
    "FindClose",
    "GetFileAttributesW",
    "GetFileAttributesExW",
    "GetFullPathNameW",
    "GetCurrentDirectoryW",
    "GetFinalPathNameByHandleW",
    "GetStdHandle",
    "GetConsoleMode",
    "GetConsoleScreenBufferInfo",
    "GetConsoleCursorInfo",
    "SetConsoleCursorInfo",
    "SetConsoleTextAttribute",
    "SetConsoleCursorPosition",
    "WriteConsoleOutputW",
    "FillConsoleOutputCharacterW",
    "FillConsoleOutputAttribute",
    "ScrollConsoleScreenBufferW",
    "WriteConsoleW",
    "FlushConsoleInputBuffer",
    "ReadConsoleInputW",
    "GetConsoleOutputCP",
    "SetConsoleCtrlHandler",
    "GetEnvironmentStringsW",
    "__wgetmainargs",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(SystemCall::kCount));

}  // namespace

const char* SystemCallName(SystemCall call) { return kNames[static_cast<int>(call)]; }

SystemCallTable& SystemCalls() { return table; }

void ResetSystemCalls() {
  table = kRealCalls;
  calls_made = 0;
}

bool FailedByHook(SystemCall call) {
  const long index = calls_made++;
  if (table.hook == nullptr) return false;
  const DWORD error = table.hook(call, index);
  if (error == 0) return false;
  SetLastError(error);
  return true;
}

HANDLE SysCreateFileW(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD attributes, HANDLE model) {
  if (FailedByHook(SystemCall::kCreateFileW)) return INVALID_HANDLE_VALUE;
  return table.create_file(name, access, sharing, security, disposition, attributes, model);
}

BOOL SysReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at) {
  if (FailedByHook(SystemCall::kReadFile)) return FALSE;
  return table.read_file(file, buffer, size, got, at);
}

BOOL SysWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD put, LPOVERLAPPED at) {
  if (FailedByHook(SystemCall::kWriteFile)) return FALSE;
  return table.write_file(file, bytes, size, put, at);
}

BOOL SysSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
                         DWORD method) {
  if (FailedByHook(SystemCall::kSetFilePointerEx)) return FALSE;
  return table.set_file_pointer_ex(file, distance, position, method);
}

BOOL SysGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (FailedByHook(SystemCall::kGetFileSizeEx)) return FALSE;
  return table.get_file_size_ex(file, size);
}

DWORD SysGetFileType(HANDLE file) {
  if (FailedByHook(SystemCall::kGetFileType)) return FILE_TYPE_UNKNOWN;
  return table.get_file_type(file);
}

BOOL SysSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                   DWORD size) {
  if (FailedByHook(SystemCall::kSetFileInformationByHandle)) return FALSE;
  return table.set_file_information_by_handle(file, kind, information, size);
}

BOOL SysSetEndOfFile(HANDLE file) {
  if (FailedByHook(SystemCall::kSetEndOfFile)) return FALSE;
  return table.set_end_of_file(file);
}

BOOL SysFlushFileBuffers(HANDLE file) {
  if (FailedByHook(SystemCall::kFlushFileBuffers)) return FALSE;
  return table.flush_file_buffers(file);
}

BOOL SysMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (FailedByHook(SystemCall::kMoveFileExW)) return FALSE;
  return table.move_file_ex(from, to, flags);
}

BOOL SysDeleteFileW(LPCWSTR name) {
  if (FailedByHook(SystemCall::kDeleteFileW)) return FALSE;
  return table.delete_file(name);
}

BOOL SysCloseHandle(HANDLE handle) {
  if (FailedByHook(SystemCall::kCloseHandle)) return FALSE;
  return table.close_handle(handle);
}

HANDLE SysFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  if (FailedByHook(SystemCall::kFindFirstFileW)) return INVALID_HANDLE_VALUE;
  return table.find_first_file(pattern, found);
}

HANDLE SysFindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                           FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  if (FailedByHook(SystemCall::kFindFirstFileExW)) return INVALID_HANDLE_VALUE;
  return table.find_first_file_ex(pattern, level, found, search, filter, flags);
}

BOOL SysFindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found) {
  if (FailedByHook(SystemCall::kFindNextFileW)) return FALSE;
  return table.find_next_file(search, found);
}

BOOL SysFindClose(HANDLE search) {
  if (FailedByHook(SystemCall::kFindClose)) return FALSE;
  return table.find_close(search);
}

DWORD SysGetFileAttributesW(LPCWSTR name) {
  if (FailedByHook(SystemCall::kGetFileAttributesW)) return INVALID_FILE_ATTRIBUTES;
  return table.get_file_attributes(name);
}

BOOL SysGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (FailedByHook(SystemCall::kGetFileAttributesExW)) return FALSE;
  return table.get_file_attributes_ex(name, level, information);
}

DWORD SysGetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* last_part) {
  if (FailedByHook(SystemCall::kGetFullPathNameW)) return 0;
  return table.get_full_path_name(name, size, buffer, last_part);
}

DWORD SysGetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  if (FailedByHook(SystemCall::kGetCurrentDirectoryW)) return 0;
  return table.get_current_directory(size, buffer);
}

DWORD SysGetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
  if (FailedByHook(SystemCall::kGetFinalPathNameByHandleW)) return 0;
  return table.get_final_path_name_by_handle(file, buffer, size, flags);
}

HANDLE SysGetStdHandle(DWORD which) {
  if (FailedByHook(SystemCall::kGetStdHandle)) return INVALID_HANDLE_VALUE;
  return table.get_std_handle(which);
}

BOOL SysGetConsoleMode(HANDLE console, LPDWORD mode) {
  if (FailedByHook(SystemCall::kGetConsoleMode)) return FALSE;
  return table.get_console_mode(console, mode);
}

BOOL SysGetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO information) {
  if (FailedByHook(SystemCall::kGetConsoleScreenBufferInfo)) return FALSE;
  return table.get_console_screen_buffer_info(console, information);
}

BOOL SysGetConsoleCursorInfo(HANDLE console, PCONSOLE_CURSOR_INFO cursor) {
  if (FailedByHook(SystemCall::kGetConsoleCursorInfo)) return FALSE;
  return table.get_console_cursor_info(console, cursor);
}

BOOL SysSetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO* cursor) {
  if (FailedByHook(SystemCall::kSetConsoleCursorInfo)) return FALSE;
  return table.set_console_cursor_info(console, cursor);
}

BOOL SysSetConsoleTextAttribute(HANDLE console, WORD attribute) {
  if (FailedByHook(SystemCall::kSetConsoleTextAttribute)) return FALSE;
  return table.set_console_text_attribute(console, attribute);
}

BOOL SysSetConsoleCursorPosition(HANDLE console, COORD position) {
  if (FailedByHook(SystemCall::kSetConsoleCursorPosition)) return FALSE;
  return table.set_console_cursor_position(console, position);
}

BOOL SysWriteConsoleOutputW(HANDLE console, const CHAR_INFO* cells, COORD size, COORD first,
                            PSMALL_RECT area) {
  if (FailedByHook(SystemCall::kWriteConsoleOutputW)) return FALSE;
  return table.write_console_output(console, cells, size, first, area);
}

BOOL SysFillConsoleOutputCharacterW(HANDLE console, WCHAR character, DWORD count, COORD first,
                                    LPDWORD done) {
  if (FailedByHook(SystemCall::kFillConsoleOutputCharacterW)) return FALSE;
  return table.fill_console_output_character(console, character, count, first, done);
}

BOOL SysFillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD count, COORD first,
                                   LPDWORD done) {
  if (FailedByHook(SystemCall::kFillConsoleOutputAttribute)) return FALSE;
  return table.fill_console_output_attribute(console, attribute, count, first, done);
}

BOOL SysScrollConsoleScreenBufferW(HANDLE console, const SMALL_RECT* moved, const SMALL_RECT* clip,
                                   COORD to, const CHAR_INFO* fill) {
  if (FailedByHook(SystemCall::kScrollConsoleScreenBufferW)) return FALSE;
  return table.scroll_console_screen_buffer(console, moved, clip, to, fill);
}

BOOL SysWriteConsoleW(HANDLE console, const VOID* text, DWORD length, LPDWORD done) {
  if (FailedByHook(SystemCall::kWriteConsoleW)) return FALSE;
  return table.write_console(console, text, length, done, nullptr);
}

BOOL SysFlushConsoleInputBuffer(HANDLE console) {
  if (FailedByHook(SystemCall::kFlushConsoleInputBuffer)) return FALSE;
  return table.flush_console_input_buffer(console);
}

BOOL SysReadConsoleInputW(HANDLE console, PINPUT_RECORD records, DWORD size, LPDWORD read) {
  if (FailedByHook(SystemCall::kReadConsoleInputW)) return FALSE;
  return table.read_console_input(console, records, size, read);
}

UINT SysGetConsoleOutputCP() {
  if (FailedByHook(SystemCall::kGetConsoleOutputCP)) return 0;
  return table.get_console_output_cp();
}

BOOL SysSetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (FailedByHook(SystemCall::kSetConsoleCtrlHandler)) return FALSE;
  return table.set_console_ctrl_handler(handler, add);
}

LPWCH SysGetEnvironmentStringsW() {
  if (FailedByHook(SystemCall::kGetEnvironmentStringsW)) return nullptr;
  return table.get_environment_strings();
}

bool SysGetMainArgs(int& argc, wchar_t**& argv) {
  if (FailedByHook(SystemCall::kGetMainArgs)) return false;
  int count = 0;
  wchar_t** arguments = nullptr;
  wchar_t** environment = nullptr;
  KelvrnStartupInfo startup{0};
  if (table.get_main_args(&count, &arguments, &environment, 0, &startup) != 0) return false;
  argc = count;
  argv = arguments;
  return true;
}

}  // namespace kelvrn::platform::windows
