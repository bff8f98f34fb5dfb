// The file system on Windows. Paths come in this system's own form, "/"
// followed by the parts joined with "/", the first part the root ("C:", or
// "\\server\share" for a current directory on a share); each call turns
// them into the long form that Windows takes past 260 characters
// ("\\?\C:\GT\gtuser.bbs"), in UTF-16 from the code page 437 bytes.
//
// Files for reading are opened so that other programs may go on reading,
// writing, renaming and removing them. A file written anew goes to a new
// file beside the old one, marked to be removed when its handle closes, so
// that a run ended at any moment leaves no new file behind; at the commit it
// is flushed, unmarked and moved over the old one (the few that a run ended
// between those two steps may leave are removed by later runs once stale,
// platform/replacement.cc). Where the move is refused (a program holds the
// old file open) the old file is rewritten in place instead, as it is where
// the directory takes no new entry. Every call that can be refused goes
// through the system-call table (platform/windows/system_calls.h).
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"
#include "platform/file_system_internal.h"
#include "platform/windows/file_errors.h"
#include "platform/windows/run_end.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/text_conversion.h"

namespace kelvrn::platform {

using windows::LookUpOf;
using windows::RaiseFileError;

namespace {

// The longest path Windows takes in the long form, less that form's prefix.
constexpr std::size_t kLongestPath = 32767 - 8;

// Sharing of files opened for reading: others may do anything meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE NativeOf(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }

FileHandle Owned(HANDLE handle, std::shared_ptr<const std::string> name = nullptr) {
  return FileHandle(reinterpret_cast<FileHandle::Native>(handle), std::move(name));
}

// The name an open file keeps for its failures, as Windows users write it;
// made before the file is opened, so that nothing can fail once it is.
std::shared_ptr<const std::string> KeptName(const std::string& path) {
  return std::make_shared<const std::string>(windows::WindowsSpelling(path));
}

// The long form of a path of this system ("/C:/GT/X") or of a Windows path
// ("C:\GT\X").
std::wstring NativePath(const std::string& path) {
  std::string native = path;
  if (!native.empty() && native[0] == '/') native.erase(0, 1);
  std::replace(native.begin(), native.end(), '/', '\\');
  if (native.size() == 2 && native[1] == ':') native += '\\';  // a drive's root
  if (native.rfind("\\\\?\\", 0) == 0) return WideFromCp437(native);
  if (native.rfind("\\\\", 0) == 0) {
    if (std::count(native.begin(), native.end(), '\\') == 3) native += '\\';  // a share's root
    return L"\\\\?\\UNC\\" + WideFromCp437(native.substr(2));
  }
  if (native.size() >= 3 && native[1] == ':') return L"\\\\?\\" + WideFromCp437(native);
  return WideFromCp437(native);
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool NamesADrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// A path of this system in the plain form of Windows: "/C:/GT" is "C:\GT",
// "/\\server\share/GT" "\\server\share\GT".
std::string PlainFormOf(std::string_view path) {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  std::string plain(path);
  std::replace(plain.begin(), plain.end(), '/', '\\');
  return plain;
}

// The current directory of Windows (plain or long form) in this system's
// form: "/C:/users/bbs", "/\\server\share/bbs".
std::string SystemFormOf(std::wstring directory) {
  if (directory.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    directory = L"\\\\" + directory.substr(8);
  } else if (directory.rfind(L"\\\\?\\", 0) == 0) {
    directory = directory.substr(4);
  }
  bool exact = true;
  const std::string text = Cp437FromWide(directory, &exact);
  // A directory whose name has a character outside code page 437 cannot be
  // named in the texts of a run.
  if (!exact) throw Failure(FailureKind::kBadFileName);
  std::string root;
  std::size_t rest = 0;
  if (text.rfind("\\\\", 0) == 0) {
    const std::size_t server_end = text.find('\\', 2);
    const std::size_t share_end =
        server_end == std::string::npos ? std::string::npos : text.find('\\', server_end + 1);
    root = text.substr(0, share_end);
    rest = share_end == std::string::npos ? text.size() : share_end;
  } else {
    const std::size_t colon = text.find(':');
    root = text.substr(0, colon == std::string::npos ? 0 : colon + 1);
    rest = root.size();
  }
  std::string path = "/" + root;
  for (std::size_t i = rest; i < text.size(); ++i) path += text[i] == '\\' ? '/' : text[i];
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A search of a directory's entries, owned: closed when it goes.
struct SearchCloser {
  void operator()(HANDLE search) const { windows::SysFindClose(search); }
};
using Search = std::unique_ptr<void, SearchCloser>;

// The file that `target` names, once a link at its place is followed.
std::wstring FollowLink(const std::wstring& target) {
  std::shared_ptr<const std::string> name = KeptName(Cp437FromWide(target));
  const HANDLE opened =
      windows::SysCreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    RaiseFileError(GetLastError(), FileRequest::kOpenForWriting, "CreateFileW", name);
  }
  const FileHandle file = Owned(opened, std::move(name));  // closed however the look-up ends
  std::wstring final_path(32768, L'\0');
  const DWORD length = windows::SysGetFinalPathNameByHandleW(
      opened, final_path.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= 32768) {
    RaiseFileError(GetLastError(), FileRequest::kOpenForWriting, "GetFinalPathNameByHandleW",
                   file.name());
  }
  final_path.resize(length);
  return final_path;
}

// The name the directory holds for the entry `path`, in its own letter
// case, so that the new file takes that name and no second spelling
// appears; `path` itself when it cannot be had.
std::string AsTheDirectorySpellsIt(const std::string& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE first = windows::SysFindFirstFileW(NativePath(path).c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return path;
  const Search search(first);  // one entry is all it takes
  bool exact = true;
  const std::string name = Cp437FromWide(found.cFileName, &exact);
  return exact ? JoinedPath(DirectoryOf(path), name) : path;
}

// Marks the file to be removed when its handle closes, or unmarks it; false
// when the system refuses (the file keeps the mark it had).
bool MarkForRemoval(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return windows::SysSetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                sizeof(disposition)) != 0;
}

void WriteAll(const FileHandle& file, const unsigned char* bytes, std::size_t size,
              FileRequest request) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
    DWORD put = 0;
    if (!windows::SysWriteFile(NativeOf(file), bytes + done, chunk, &put, nullptr)) {
      RaiseFileError(GetLastError(), request, "WriteFile", file.name());
    }
    // Nothing taken, and no error: the device takes no more.
    if (put == 0) throw Failure(FailureKind::kDiskFull, 0, "WriteFile", file.name());
    done += put;
  }
}

// The 100-ns units since 1601 of a file time.
ULONGLONG TicksOf(const FILETIME& time) {
  return ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart;
}

}  // namespace

std::size_t LongestPath() { return kLongestPath; }

FileHandle::~FileHandle() {
  if (is_open()) windows::SysCloseHandle(reinterpret_cast<HANDLE>(native_));
}

void FileHandle::Close(FileRequest request) {
  if (!is_open()) return;
  if (!windows::SysCloseHandle(reinterpret_cast<HANDLE>(Release()))) {
    RaiseFileError(GetLastError(), request, "CloseHandle", name_);
  }
}

std::string CurrentDirectory() {
  const DWORD size = windows::SysGetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const DWORD length = size == 0 ? 0 : windows::SysGetCurrentDirectoryW(size, directory.data());
  if (length == 0 || length >= size) {
    throw Failure(FailureKind::kPathNotFound, GetLastError(), "GetCurrentDirectoryW", "");
  }
  directory.resize(length);
  return SystemFormOf(directory);
}

NameParts DriveRoot(char drive, std::string_view current_directory) {
  if (drive != '\0') return NameParts{std::string(1, drive) + ":"};
  const std::string current =
      current_directory.empty() ? CurrentDirectory() : std::string(current_directory);
  const std::size_t start = current.find_first_not_of('/');
  if (start == std::string::npos) return NameParts();
  const std::size_t end = current.find('/', start);
  return NameParts{current.substr(start, end == std::string::npos ? end : end - start)};
}

bool MappedDirectoryNeedsCurrentDirectory(const std::string& directory) {
  return !(NamesADrive(directory) && directory.size() > 2 && IsPathSeparator(directory[2]));
}

std::string SystemNamePart(std::string part) {
  const std::size_t kept = part.find_last_not_of(". ");
  if (kept != std::string::npos) part.erase(kept + 1);
  return part;
}

std::string MappedDirectoryStart(const std::string& directory, std::string_view current_directory) {
  if (directory.size() >= 2 && IsPathSeparator(directory[0]) && IsPathSeparator(directory[1])) {
    throw Failure(FailureKind::kPathNotFound);  // a share or a device: no directory of a drive
  }
  // A name that is not absolute is first made so from the current directory
  // given, as Windows makes it from its own; Windows then resolves the rest.
  std::string name = directory;
  if (MappedDirectoryNeedsCurrentDirectory(directory)) {
    const std::string current =
        current_directory.empty() ? CurrentDirectory() : std::string(current_directory);
    const NameParts root = DriveRoot('\0', current);
    if (root.empty()) throw Failure(FailureKind::kPathNotFound);
    if (IsPathSeparator(directory[0])) {
      name = root[0] + directory;
    } else if (!NamesADrive(directory)) {
      name = PlainFormOf(current) + "\\" + directory;
    } else if (SameNameIgnoringCase(root[0], directory.substr(0, 2))) {
      name = PlainFormOf(current) + "\\" + directory.substr(2);
    }  // else a drive-relative name on another drive: Windows' own current directory of it
  }
  const std::wstring wide = WideFromCp437(name);
  // The size asked for first: the name may be longer than the old limit of
  // 260 characters, which this call does not keep.
  const DWORD size = windows::SysGetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length =
      size == 0 ? 0 : windows::SysGetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) throw Failure(FailureKind::kPathNotFound);
  full.resize(length);
  // The drive letter as a DOS name's drive is written, upper case.
  if (full.size() >= 2 && full[1] == L':' && full[0] >= L'a' && full[0] <= L'z') {
    full[0] = static_cast<wchar_t>(full[0] - L'a' + L'A');
  }
  return SystemFormOf(full);
}

LookUp ProbeEntry(const std::string& path, FileRequest request) {
  if (path == "/") return LookUp{};
  if (windows::SysGetFileAttributesW(NativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return LookUp{};
  }
  return LookUpOf(GetLastError(), LookAt::kEntry, request, "GetFileAttributesW", path);
}

LookUp ListDirectory(const std::string& directory, std::vector<std::string>& names,
                     FileRequest request) {
  names.clear();
  if (directory == "/") return LookUp{};  // the drives: found by their letters only
  std::wstring pattern = NativePath(directory);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE first = windows::SysFindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                                    FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) {
    return LookUpOf(GetLastError(), LookAt::kList, request, "FindFirstFileExW", directory);
  }
  // Closed however the listing ends (taking a name allocates).
  const Search search(first);
  DWORD error = 0;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    bool exact = true;
    std::string text = Cp437FromWide(name, &exact);
    // A name with a character outside code page 437 can match no part.
    if (exact) names.push_back(std::move(text));
  } while (windows::SysFindNextFileW(first, &found) ||
           (error = GetLastError()) != ERROR_NO_MORE_FILES);
  return LookUp{};
}

FileHandle OpenRegularFile(const std::string& path, MissingFile missing, FileRequest request) {
  std::shared_ptr<const std::string> name = KeptName(path);
  const HANDLE handle =
      windows::SysCreateFileW(NativePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              missing == MissingFile::kCreate ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), request, "CreateFileW", name);
  FileHandle file = Owned(handle, std::move(name));
  // A directory cannot be opened this way at all; a device can. (An
  // unknown type is a refusal only with an error.)
  SetLastError(NO_ERROR);
  const DWORD type = windows::SysGetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    RaiseFileError(GetLastError(), request, "GetFileType", file.name());
  }
  if (type != FILE_TYPE_DISK) {
    throw Failure(FailureKind::kPathFileAccessError, 0, "GetFileType", file.name());
  }
  return file;
}

std::size_t ReadSome(const FileHandle& file, unsigned char* buffer, std::size_t size,
                     FileRequest request) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  if (!windows::SysReadFile(NativeOf(file), buffer, wanted, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    RaiseFileError(error, request, "ReadFile", file.name());
  }
  return got;
}

std::size_t ReadAt(const FileHandle& file, std::int64_t position, unsigned char* buffer,
                   std::size_t size) {
  const HANDLE native = NativeOf(file);
  // A positioned read moves the position of a handle like this one: it is
  // put back afterwards.
  LARGE_INTEGER kept{};
  const LARGE_INTEGER here{};
  if (!windows::SysSetFilePointerEx(native, here, &kept, FILE_CURRENT)) {
    RaiseFileError(GetLastError(), FileRequest::kRead, "SetFilePointerEx", file.name());
  }
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t offset =
        static_cast<std::uint64_t>(position) + static_cast<std::uint64_t>(done);
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
    if (!windows::SysReadFile(native, buffer + done, wanted, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      RaiseFileError(error, FileRequest::kRead, "ReadFile", file.name());
    }
    if (got == 0) break;
    done += got;
  }
  windows::SysSetFilePointerEx(native, kept, nullptr, FILE_BEGIN);
  return done;
}

std::int64_t FileSize(const FileHandle& file) {
  LARGE_INTEGER size{};
  if (!windows::SysGetFileSizeEx(NativeOf(file), &size)) {
    RaiseFileError(GetLastError(), FileRequest::kLength, "GetFileSizeEx", file.name());
  }
  return static_cast<std::int64_t>(size.QuadPart);
}

void RaiseRefusal(const StepResult& refused, FileRequest request, const std::string& path) {
  RaiseFileError(refused.error, request, refused.call, path);
}

void FindTarget(const std::string& path, ReplacementState& state) {
  std::wstring target = NativePath(path);
  const DWORD attributes = windows::SysGetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND) {
    RaiseFileError(GetLastError(), FileRequest::kOpenForWriting, "GetFileAttributesW", path);
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    target = FollowLink(target);
  }
  state.target_path = SystemFormOf(target);
  state.target_linked = false;
}

OldFile OpenOldFile(ReplacementState& state, bool may_be_missing) {
  OldFile old;
  const std::wstring target = NativePath(state.target_path);
  const DWORD attributes = windows::SysGetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND || !may_be_missing) {
      RaiseFileError(error, FileRequest::kOpenForWriting, "GetFileAttributesW", state.target_path);
    }
    return old;
  }
  // A read-only file is refused as DOS refuses it for writing, also where
  // the system would let it be replaced by a move.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    RaiseFileError(ERROR_ACCESS_DENIED, FileRequest::kOpenForWriting, "GetFileAttributesW",
                   state.target_path);
  }
  // The user must be able to write the old file (a program that holds it
  // with deny-write terms makes this a sharing conflict); others may go on
  // reading and writing it.
  std::shared_ptr<const std::string> name = KeptName(state.target_path);
  const HANDLE file =
      windows::SysCreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    RaiseFileError(GetLastError(), FileRequest::kOpenForWriting, "CreateFileW", name);
  }
  old.file = Owned(file, std::move(name));
  old.exists = true;
  state.target_path = AsTheDirectorySpellsIt(state.target_path);
  return old;
}

// No lock is taken (Windows readers would be refused their reads), and no
// other run's move can slip in: the move of a file held open is refused.
bool HoldForRewriting(const ReplacementState&, const FileHandle&) { return true; }

// A new file has a name from the start; it goes with its handle until the
// commit.
StepResult CreateUnnamedFile(ReplacementState&) { return {StepOutcome::kUnsupported, 0, ""}; }

StepResult CreateNamedFile(ReplacementState& state, const std::string& path) {
  // Copied before the file exists: nothing can fail after.
  std::string name = path;
  std::shared_ptr<const std::string> kept = KeptName(path);
  const HANDLE file =
      windows::SysCreateFileW(NativePath(name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return {StepOutcome::kNameTaken, error, "CreateFileW"};
    // The directory takes no new entry: the old file is rewritten in place.
    const bool not_here = error == ERROR_ACCESS_DENIED || error == ERROR_CANNOT_MAKE;
    return {not_here ? StepOutcome::kNotHere : StepOutcome::kRefused, error, "CreateFileW"};
  }
  // A new file that cannot be marked would outlast a run ended meanwhile:
  // it is not kept.
  if (!MarkForRemoval(file, true)) {
    const DWORD error = GetLastError();
    windows::SysCloseHandle(file);
    windows::SysDeleteFileW(NativePath(name).c_str());
    return {StepOutcome::kRefused, error, "SetFileInformationByHandle"};
  }
  state.file = Owned(file, std::move(kept));
  state.temporary_path = std::move(name);
  return {};
}

// The new file keeps the terms that Windows gives a new file in the
// directory.
bool GiveOldFilesTerms(ReplacementState&, const OldFile&) { return true; }

void WriteNewFile(const ReplacementState& state, const unsigned char* bytes, std::size_t size) {
  WriteAll(state.file, bytes, size, FileRequest::kWrite);
}

void FlushNewFile(const ReplacementState& state) {
  if (!windows::SysFlushFileBuffers(NativeOf(state.file))) {
    RaiseFileError(GetLastError(), FileRequest::kClose, "FlushFileBuffers", state.file.name());
  }
}

StepResult NameUnnamedFile(ReplacementState&, const std::string&) {
  return {StepOutcome::kRefused, ERROR_NOT_SUPPORTED, ""};  // never unnamed here
}

StepResult MoveOverTarget(ReplacementState& state) {
  const HANDLE native = NativeOf(state.file);
  const std::wstring temporary = NativePath(state.temporary_path);
  const std::wstring target = NativePath(state.target_path);
  DWORD refused = 0;
  {
    const windows::RunEndHeld held;
    // Moved while still marked, the new file would go with its handle from
    // under the old file's name: a refused unmark moves nothing, and the
    // new file goes as it is.
    if (!MarkForRemoval(native, false)) {
      const DWORD error = GetLastError();
      state.file = FileHandle();
      return {StepOutcome::kRefused, error, "SetFileInformationByHandle"};
    }
    if (!windows::SysMoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      refused = GetLastError();
      // (Refused too: DropNewFile removes it by its name.)
      MarkForRemoval(native, true);
    }
    state.file = FileHandle();
  }
  if (refused == 0) {
    state.temporary_path.clear();
    return {};
  }
  // A reader holds the old file open, or the old file may be written but
  // not removed: it is rewritten in place. Any other refusal stands.
  const bool not_here = refused == ERROR_ACCESS_DENIED || refused == ERROR_SHARING_VIOLATION;
  return {not_here ? StepOutcome::kNotHere : StepOutcome::kRefused, refused, "MoveFileExW"};
}

void RewriteInPlace(ReplacementState& state) {
  const HANDLE native = NativeOf(state.file);
  const LARGE_INTEGER start{};
  if (!windows::SysSetFilePointerEx(native, start, nullptr, FILE_BEGIN)) {
    RaiseFileError(GetLastError(), FileRequest::kWrite, "SetFilePointerEx", state.file.name());
  }
  WriteAll(state.file, reinterpret_cast<const unsigned char*>(state.pending.data()),
           state.pending.size(), FileRequest::kWrite);
  if (!windows::SysSetEndOfFile(native)) {
    RaiseFileError(GetLastError(), FileRequest::kWrite, "SetEndOfFile", state.file.name());
  }
  if (!windows::SysFlushFileBuffers(native)) {
    RaiseFileError(GetLastError(), FileRequest::kWrite, "FlushFileBuffers", state.file.name());
  }
}

void DropNewFile(ReplacementState& state) noexcept {
  if (state.file.is_open() && state.way == ReplacementWay::kRename) {
    MarkForRemoval(NativeOf(state.file), true);
  }
  state.file = FileHandle();
  if (state.temporary_path.empty()) return;
  // Normally gone with its handle already.
  windows::SysDeleteFileW(NativePath(state.temporary_path).c_str());
  state.temporary_path.clear();
}

std::optional<std::int64_t> SecondsSinceChange(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!windows::SysGetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(TicksOf(now)) -
                     static_cast<std::int64_t>(TicksOf(data.ftLastWriteTime));
  return ticks / 10'000'000;
}

void RemoveEntry(const std::string& path) noexcept {
  windows::SysDeleteFileW(NativePath(path).c_str());
}

std::uint64_t NameSeed() {
  return GetTickCount64() * 0x9E3779B97F4A7C15ull ^ GetCurrentProcessId();
}

}  // namespace kelvrn::platform
