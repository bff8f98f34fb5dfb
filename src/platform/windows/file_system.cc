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
// between those two steps may leave are removed by later runs once stale). Where the move is
// refused (a program holds the old file open) the old file is rewritten in place instead, as it is
// where the directory takes no new entry.
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/dos_names.h"
#include "platform/dos_names_internal.h"
#include "platform/windows/file_errors.h"
#include "platform/windows/run_end.h"
#include "platform/windows/text_conversion.h"

namespace kelvrn::platform {

using windows::RaiseFileError;

namespace {

// The longest path Windows takes in the long form, less that form's prefix.
constexpr std::size_t kLongestPath = 32767 - 8;

// Sharing of files opened for reading: others may do anything meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE NativeOf(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }

FileHandle Owned(HANDLE handle) { return FileHandle(reinterpret_cast<FileHandle::Native>(handle)); }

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

// The directory part and the last part of a Windows path.
std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring BaseNameOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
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

// The file that `target` names, once a link at its place is followed.
std::wstring FollowLink(const std::wstring& target) {
  const HANDLE file = CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), FileRequest::kOpenForWriting);
  std::wstring final_path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, final_path.data(), 32768,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (length == 0 || length >= 32768) RaiseFileError(error, FileRequest::kOpenForWriting);
  final_path.resize(length);
  return final_path;
}

// The name the directory holds for `path`, in its own letter case, so that
// the new file takes that name and no second spelling appears.
std::wstring AsTheDirectorySpellsIt(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return DirectoryOf(path) + L"\\" + found.cFileName;
}

void MarkForRemoval(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

void WriteAll(HANDLE file, const unsigned char* bytes, std::size_t size, FileRequest request) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes + done, chunk, &put, nullptr))
      RaiseFileError(GetLastError(), request);
    if (put == 0) throw Failure(FailureKind::kDiskFull);
    done += put;
  }
}

// A new file beside `target`: "." + its name + "." + six letters and digits.
HANDLE CreateNewFile(const std::wstring& target, std::wstring& temporary) {
  static constexpr wchar_t kDigits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  ULONGLONG seed = GetTickCount64() * 0x9E3779B97F4A7C15ull ^ GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      suffix += kDigits[(seed >> 33) % 36];
    }
    temporary = DirectoryOf(target) + L"\\." + BaseNameOf(target) + L"." + suffix;
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The old file opened for rewriting; others may go on reading and writing.
FileHandle OpenForRewriting(const std::wstring& target) {
  const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), FileRequest::kOpenForWriting);
  return Owned(file);
}

// The old file rewritten: the new bytes from its start in one write, the
// file cut to their length, flushed.
void RewriteInPlace(const FileHandle& file, const std::string& bytes) {
  const HANDLE native = NativeOf(file);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(native, start, nullptr, FILE_BEGIN)) {
    RaiseFileError(GetLastError(), FileRequest::kWrite);
  }
  WriteAll(native, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
           FileRequest::kWrite);
  if (!SetEndOfFile(native) || !FlushFileBuffers(native)) {
    RaiseFileError(GetLastError(), FileRequest::kWrite);
  }
}

// A new file that no run can still be writing: older than five minutes.
constexpr ULONGLONG kStaleAge = 5ull * 60 * 10'000'000;  // in units of 100 ns

// Removes the new files that runs ended at the one moment the delete-on-
// close mark does not cover (between its clearing and the move) left beside
// `target`: "." + its name + "." + six letters and digits, not written to
// for five minutes.
void RemoveStaleTemporaries(const std::wstring& target) {
  const std::wstring stem = DirectoryOf(target) + L"\\." + BaseNameOf(target) + L".";
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW((stem + L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  GetSystemTimeAsFileTime(&now_time);
  const ULARGE_INTEGER now{{now_time.dwLowDateTime, now_time.dwHighDateTime}};
  const std::size_t prefix = BaseNameOf(stem).size();
  do {
    const std::wstring_view name = found.cFileName;
    const ULARGE_INTEGER written{
        {found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime}};
    const bool temporary =
        name.size() == prefix + 6 && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
                    [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'); });
    if (temporary && now.QuadPart > written.QuadPart + kStaleAge) {
      DeleteFileW((DirectoryOf(target) + L"\\" + std::wstring(name)).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void CommitByMove(Replacement& replacement) {
  const HANDLE native = NativeOf(replacement.file);
  // The bytes reach the disk before the new file takes the name, so that a
  // crash leaves the old file or the whole new one.
  if (!FlushFileBuffers(native)) RaiseFileError(GetLastError(), FileRequest::kClose);
  const std::wstring temporary = WideFromCp437(replacement.temporary_path);
  const std::wstring target = WideFromCp437(replacement.target_path);
  DWORD refused = 0;
  {
    const windows::RunEndHeld held;
    MarkForRemoval(native, false);
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      refused = GetLastError();
      MarkForRemoval(native, true);
    }
    replacement.file = FileHandle();
  }
  if (refused == 0) {
    replacement.temporary_path.clear();
    RemoveStaleTemporaries(target);
    return;
  }
  // A reader holds the old file open, or the old file may be written but
  // not removed: the old file itself is rewritten. Any other refusal stands.
  DeleteFileW(temporary.c_str());  // normally gone with its handle already
  replacement.temporary_path.clear();
  if (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION) {
    RaiseFileError(refused, FileRequest::kClose);
  }
  const FileHandle old_file = OpenForRewriting(target);
  RewriteInPlace(old_file, replacement.pending);
}

}  // namespace

std::size_t LongestPath() { return kLongestPath; }

FileHandle::~FileHandle() {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

void FileHandle::Close(FileRequest request) {
  if (!is_open()) return;
  if (!CloseHandle(reinterpret_cast<HANDLE>(Release()))) RaiseFileError(GetLastError(), request);
}

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, directory.data());
  if (length == 0 || length >= size) throw Failure(FailureKind::kPathNotFound);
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
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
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
  if (GetFileAttributesW(NativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return LookUp{};
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return LookUp{LookUpStatus::kMissing};
    case ERROR_DIRECTORY:
      return LookUp{LookUpStatus::kNotADirectory};
    default:
      return LookUp{LookUpStatus::kFailed, windows::FailureKindOf(error, request)};
  }
}

LookUp ListDirectory(const std::string& directory, std::vector<std::string>& names,
                     FileRequest request) {
  names.clear();
  if (directory == "/") return LookUp{};  // the drives: found by their letters only
  std::wstring pattern = NativePath(directory);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
        return LookUp{};  // no entry at all
      case ERROR_ACCESS_DENIED:
        return LookUp{LookUpStatus::kNotListable};
      case ERROR_PATH_NOT_FOUND:
        return LookUp{LookUpStatus::kMissing};
      case ERROR_DIRECTORY:
        return LookUp{LookUpStatus::kNotADirectory};
      default:
        return LookUp{LookUpStatus::kFailed, windows::FailureKindOf(error, request)};
    }
  }
  DWORD error = 0;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    bool exact = true;
    std::string text = Cp437FromWide(name, &exact);
    // A name with a character outside code page 437 can match no part.
    if (exact) names.push_back(std::move(text));
  } while (FindNextFileW(search, &found) || (error = GetLastError()) != ERROR_NO_MORE_FILES);
  FindClose(search);
  return LookUp{};
}

FileHandle OpenRegularFile(const std::string& path, MissingFile missing, FileRequest request) {
  const HANDLE handle = CreateFileW(NativePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    missing == MissingFile::kCreate ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), request);
  FileHandle file = Owned(handle);
  // A directory cannot be opened this way at all; a device can.
  if (GetFileType(handle) != FILE_TYPE_DISK) throw Failure(FailureKind::kPathFileAccessError);
  return file;
}

std::size_t ReadSome(const FileHandle& file, unsigned char* buffer, std::size_t size,
                     FileRequest request) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  if (!ReadFile(NativeOf(file), buffer, wanted, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    RaiseFileError(error, request);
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
  if (!SetFilePointerEx(native, here, &kept, FILE_CURRENT)) {
    RaiseFileError(GetLastError(), FileRequest::kRead);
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
    if (!ReadFile(native, buffer + done, wanted, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      RaiseFileError(error, FileRequest::kRead);
    }
    if (got == 0) break;
    done += got;
  }
  SetFilePointerEx(native, kept, nullptr, FILE_BEGIN);
  return done;
}

std::int64_t FileSize(const FileHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(NativeOf(file), &size)) RaiseFileError(GetLastError(), FileRequest::kLength);
  return static_cast<std::int64_t>(size.QuadPart);
}

Replacement BeginReplacement(const std::string& path) {
  Replacement replacement;
  std::wstring target = NativePath(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
    RaiseFileError(GetLastError(), FileRequest::kOpenForWriting);
  }
  if (exists) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) target = FollowLink(target);
    // A read-only file is refused as DOS refuses it for writing, also
    // where the system would let it be replaced by a move.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      RaiseFileError(ERROR_ACCESS_DENIED, FileRequest::kOpenForWriting);
    }
    // The user must be able to write the old file (a program that holds it
    // with deny-write terms makes this a sharing conflict); it is not cut.
    OpenForRewriting(target);
    target = AsTheDirectorySpellsIt(target);
  }
  replacement.target_path = Cp437FromWide(target);

  std::wstring temporary;
  const HANDLE file = CreateNewFile(target, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The directory takes no new entry: the old file is rewritten in place.
    if (!exists || (error != ERROR_ACCESS_DENIED && error != ERROR_CANNOT_MAKE)) {
      RaiseFileError(error, FileRequest::kOpenForWriting);
    }
    replacement.way = ReplacementWay::kInPlace;
    replacement.file = OpenForRewriting(target);
    return replacement;
  }
  MarkForRemoval(file, true);
  replacement.way = ReplacementWay::kRename;
  replacement.file = Owned(file);
  replacement.temporary_path = Cp437FromWide(temporary);
  return replacement;
}

void WriteReplacement(Replacement& replacement, const unsigned char* bytes, std::size_t size) {
  // The bytes are kept also when they go to a new file: should the move be
  // refused at the commit, the old file is rewritten with them.
  try {
    replacement.pending.append(reinterpret_cast<const char*>(bytes), size);
  } catch (const std::bad_alloc&) {
    throw Failure(FailureKind::kOutOfMemory);
  }
  if (replacement.way == ReplacementWay::kRename) {
    WriteAll(NativeOf(replacement.file), bytes, size, FileRequest::kWrite);
  }
}

void CommitReplacement(Replacement& replacement) {
  try {
    if (replacement.way == ReplacementWay::kRename) {
      CommitByMove(replacement);
    } else {
      RewriteInPlace(replacement.file, replacement.pending);
      replacement.file.Close(FileRequest::kClose);
    }
  } catch (const Failure&) {
    AbandonReplacement(replacement);
    throw;
  }
  replacement.pending.clear();
}

void AbandonReplacement(Replacement& replacement) noexcept {
  if (replacement.file.is_open() && replacement.way == ReplacementWay::kRename) {
    MarkForRemoval(NativeOf(replacement.file), true);
  }
  replacement.file = FileHandle();
  if (!replacement.temporary_path.empty()) {
    DeleteFileW(WideFromCp437(replacement.temporary_path).c_str());
    replacement.temporary_path.clear();
  }
  replacement.pending.clear();
}

}  // namespace kelvrn::platform
