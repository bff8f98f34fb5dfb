// The calls that the platform layer makes on Windows, in one table, so that
// a test can point an entry at a function of its own (to fail a call with
// any error code, or to return short) or install one hook that is asked
// before every call (to fail any call of a whole run), inside the test
// process.
//
// The platform code calls the Sys* functions below for every call whose
// refusal can change what a run does, never the system's functions
// themselves. Each asks the hook first; when the hook returns an error code,
// the call fails with it without reaching the system: the code is the
// thread's last error (SetLastError), and the call returns what it returns
// when it fails (FALSE, INVALID_HANDLE_VALUE, 0, INVALID_FILE_ATTRIBUTES,
// FILE_TYPE_UNKNOWN or a null pointer, as its own documentation says).
//
// In the table: the files (CreateFileW, ReadFile, WriteFile,
// SetFilePointerEx, GetFileSizeEx, GetFileType, SetFileInformationByHandle,
// SetEndOfFile, FlushFileBuffers, MoveFileExW, DeleteFileW, CloseHandle),
// the names and directories (FindFirstFileW, FindFirstFileExW,
// FindNextFileW, FindClose, GetFileAttributesW, GetFileAttributesExW,
// GetFullPathNameW, GetCurrentDirectoryW, GetFinalPathNameByHandleW), the
// standard handles and the console (GetStdHandle, GetConsoleMode,
// GetConsoleScreenBufferInfo, GetConsoleCursorInfo, SetConsoleCursorInfo,
// SetConsoleTextAttribute, SetConsoleCursorPosition, WriteConsoleOutputW,
// FillConsoleOutputCharacterW, FillConsoleOutputAttribute,
// ScrollConsoleScreenBufferW, WriteConsoleW, FlushConsoleInputBuffer,
// ReadConsoleInputW, GetConsoleOutputCP), and the process
// (SetConsoleCtrlHandler, GetEnvironmentStringsW, and the C runtime's split
// of the command line, __wgetmainargs).
//
// Made directly, and why:
//   GetLastError, SetLastError, GetCurrentProcess, GetCurrentProcessId,
//     GetTickCount64, GetSystemTimeAsFileTime, GetCommandLineW, GetACP,
//     IsValidCodePage, FreeEnvironmentStringsW, LocalFree: cannot fail (or
//     their answer is all there is to them).
//   The SRW lock and the interlocked operations: cannot fail.
//   MultiByteToWideChar, WideCharToMultiByte: a conversion in memory; a
//     refusal is its answer (the code page lacks the character: its
//     look-alike is drawn).
//   FormatMessageA: the system's words for an error; without them the code
//     alone is told.
//   TerminateProcess, Sleep: the end of the process; they do not return.
//   The console event's handler (SetConsoleTextAttribute,
//     SetConsoleCursorInfo in the clean-up, then TerminateProcess): it runs
//     on a thread of its own and must not go through the hook, which counts
//     the calls of the run on the run's thread.
#ifndef KELVRN_PLATFORM_WINDOWS_SYSTEM_CALLS_H_
#define KELVRN_PLATFORM_WINDOWS_SYSTEM_CALLS_H_

#include <windows.h>

namespace kelvrn::platform::windows {

enum class SystemCall {
  kCreateFileW,
  kReadFile,
  kWriteFile,
  kSetFilePointerEx,
  kGetFileSizeEx,
  kGetFileType,
  kSetFileInformationByHandle,
  kSetEndOfFile,
  kFlushFileBuffers,
  kMoveFileExW,
  kDeleteFileW,
  kCloseHandle,
  kFindFirstFileW,
  kFindFirstFileExW,
  kFindNextFileW,
  kFindClose,
  kGetFileAttributesW,
  kGetFileAttributesExW,
  kGetFullPathNameW,
  kGetCurrentDirectoryW,
  kGetFinalPathNameByHandleW,
  kGetStdHandle,
  kGetConsoleMode,
  kGetConsoleScreenBufferInfo,
  kGetConsoleCursorInfo,
  kSetConsoleCursorInfo,
  kSetConsoleTextAttribute,
  kSetConsoleCursorPosition,
  kWriteConsoleOutputW,
  kFillConsoleOutputCharacterW,
  kFillConsoleOutputAttribute,
  kScrollConsoleScreenBufferW,
  kWriteConsoleW,
  kFlushConsoleInputBuffer,
  kReadConsoleInputW,
  kGetConsoleOutputCP,
  kSetConsoleCtrlHandler,
  kGetEnvironmentStringsW,
  kGetMainArgs,
  kCount,
};

// The name of the call, e.g. "CreateFileW".
const char* SystemCallName(SystemCall call);

struct SystemCallTable {
  HANDLE(WINAPI* create_file)
  (LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD attributes, HANDLE model);
  BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at);
  BOOL(WINAPI* write_file)
  (HANDLE file, LPCVOID bytes, DWORD size, LPDWORD put, LPOVERLAPPED at);
  BOOL(WINAPI* set_file_pointer_ex)
  (HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
  BOOL(WINAPI* get_file_size_ex)(HANDLE file, PLARGE_INTEGER size);
  DWORD(WINAPI* get_file_type)(HANDLE file);
  BOOL(WINAPI* set_file_information_by_handle)
  (HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size);
  BOOL(WINAPI* set_end_of_file)(HANDLE file);
  BOOL(WINAPI* flush_file_buffers)(HANDLE file);
  BOOL(WINAPI* move_file_ex)(LPCWSTR from, LPCWSTR to, DWORD flags);
  BOOL(WINAPI* delete_file)(LPCWSTR name);
  BOOL(WINAPI* close_handle)(HANDLE handle);
  HANDLE(WINAPI* find_first_file)(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
  HANDLE(WINAPI* find_first_file_ex)
  (LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found, FINDEX_SEARCH_OPS search, LPVOID filter,
   DWORD flags);
  BOOL(WINAPI* find_next_file)(HANDLE search, LPWIN32_FIND_DATAW found);
  BOOL(WINAPI* find_close)(HANDLE search);
  DWORD(WINAPI* get_file_attributes)(LPCWSTR name);
  BOOL(WINAPI* get_file_attributes_ex)
  (LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information);
  DWORD(WINAPI* get_full_path_name)(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* last_part);
  DWORD(WINAPI* get_current_directory)(DWORD size, LPWSTR buffer);
  DWORD(WINAPI* get_final_path_name_by_handle)
  (HANDLE file, LPWSTR buffer, DWORD size, DWORD flags);
  HANDLE(WINAPI* get_std_handle)(DWORD which);
  BOOL(WINAPI* get_console_mode)(HANDLE console, LPDWORD mode);
  BOOL(WINAPI* get_console_screen_buffer_info)
  (HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO information);
  BOOL(WINAPI* get_console_cursor_info)(HANDLE console, PCONSOLE_CURSOR_INFO cursor);
  BOOL(WINAPI* set_console_cursor_info)(HANDLE console, const CONSOLE_CURSOR_INFO* cursor);
  BOOL(WINAPI* set_console_text_attribute)(HANDLE console, WORD attribute);
  BOOL(WINAPI* set_console_cursor_position)(HANDLE console, COORD position);
  BOOL(WINAPI* write_console_output)
  (HANDLE console, const CHAR_INFO* cells, COORD size, COORD first, PSMALL_RECT area);
  BOOL(WINAPI* fill_console_output_character)
  (HANDLE console, WCHAR character, DWORD count, COORD first, LPDWORD done);
  BOOL(WINAPI* fill_console_output_attribute)
  (HANDLE console, WORD attribute, DWORD count, COORD first, LPDWORD done);
  BOOL(WINAPI* scroll_console_screen_buffer)
  (HANDLE console, const SMALL_RECT* moved, const SMALL_RECT* clip, COORD to,
   const CHAR_INFO* fill);
  BOOL(WINAPI* write_console)
  (HANDLE console, const VOID* text, DWORD length, LPDWORD done, LPVOID reserved);
  BOOL(WINAPI* flush_console_input_buffer)(HANDLE console);
  BOOL(WINAPI* read_console_input)
  (HANDLE console, PINPUT_RECORD records, DWORD size, LPDWORD read);
  UINT(WINAPI* get_console_output_cp)();
  BOOL(WINAPI* set_console_ctrl_handler)(PHANDLER_ROUTINE handler, BOOL add);
  LPWCH(WINAPI* get_environment_strings)();
  // The C runtime's split of the command line (msvcrt): 0, or -1 when it
  // fails. `startup` is the runtime's own record, as GetMainArgs passes it.
  int (*get_main_args)(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                       void* startup);

  // Asked before every call with the call and how many calls came before it
  // since the last ResetSystemCalls; 0 lets the call run, a Windows error
  // code fails it with that code. Null: every call runs.
  DWORD (*hook)(SystemCall call, long index);
};

// The table in force. Tests change its entries and restore them with
// ResetSystemCalls.
SystemCallTable& SystemCalls();

// The system's entries, no hook, and the count of calls back at 0.
void ResetSystemCalls();

// Counts the call, asks the hook; true when the call is to fail (the
// thread's last error is then the hook's code).
bool FailedByHook(SystemCall call);

// The calls themselves, each through the hook and the table.
HANDLE SysCreateFileW(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD attributes, HANDLE model);
BOOL SysReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at);
BOOL SysWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD put, LPOVERLAPPED at);
BOOL SysSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
                         DWORD method);
BOOL SysGetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
DWORD SysGetFileType(HANDLE file);
BOOL SysSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                   DWORD size);
BOOL SysSetEndOfFile(HANDLE file);
BOOL SysFlushFileBuffers(HANDLE file);
BOOL SysMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL SysDeleteFileW(LPCWSTR name);
BOOL SysCloseHandle(HANDLE handle);
HANDLE SysFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
HANDLE SysFindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                           FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags);
BOOL SysFindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found);
BOOL SysFindClose(HANDLE search);
DWORD SysGetFileAttributesW(LPCWSTR name);
BOOL SysGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information);
DWORD SysGetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* last_part);
DWORD SysGetCurrentDirectoryW(DWORD size, LPWSTR buffer);
DWORD SysGetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags);
HANDLE SysGetStdHandle(DWORD which);
BOOL SysGetConsoleMode(HANDLE console, LPDWORD mode);
BOOL SysGetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO information);
BOOL SysGetConsoleCursorInfo(HANDLE console, PCONSOLE_CURSOR_INFO cursor);
BOOL SysSetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO* cursor);
BOOL SysSetConsoleTextAttribute(HANDLE console, WORD attribute);
BOOL SysSetConsoleCursorPosition(HANDLE console, COORD position);
BOOL SysWriteConsoleOutputW(HANDLE console, const CHAR_INFO* cells, COORD size, COORD first,
                            PSMALL_RECT area);
BOOL SysFillConsoleOutputCharacterW(HANDLE console, WCHAR character, DWORD count, COORD first,
                                    LPDWORD done);
BOOL SysFillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD count, COORD first,
                                   LPDWORD done);
BOOL SysScrollConsoleScreenBufferW(HANDLE console, const SMALL_RECT* moved, const SMALL_RECT* clip,
                                   COORD to, const CHAR_INFO* fill);
BOOL SysWriteConsoleW(HANDLE console, const VOID* text, DWORD length, LPDWORD done);
BOOL SysFlushConsoleInputBuffer(HANDLE console);
BOOL SysReadConsoleInputW(HANDLE console, PINPUT_RECORD records, DWORD size, LPDWORD read);
UINT SysGetConsoleOutputCP();
BOOL SysSetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
LPWCH SysGetEnvironmentStringsW();
// The arguments as the C runtime splits the command line; false when it
// cannot (argc and argv are then left as they were).
bool SysGetMainArgs(int& argc, wchar_t**& argv);

}  // namespace kelvrn::platform::windows

#endif  // KELVRN_PLATFORM_WINDOWS_SYSTEM_CALLS_H_
