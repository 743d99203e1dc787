// Windows: files are replaced with MoveFileEx, private folders are made only if new, and a file
// opened for reading is read with ReadFile at the place given with each read.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "files.h"
#include "windows_text.h"

namespace zda::dump {

void RemoveFileQuietly(const std::filesystem::path& path) {
  DeleteFileW(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// The file of -o.

namespace {

// Every sharing mode, so that looking at a file never stands in the way of another program.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The file itself, links followed, for its identity and kind; INVALID_HANDLE_VALUE when none.
HANDLE LookAt(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  const HANDLE file = LookAt(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOf(file);
  CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> IdentifyStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  return IdentityOf(input);
}

bool IsNewOrRegularFile(const std::filesystem::path& path) {
  const HANDLE file = LookAt(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  // NUL, CON and the like are character devices.
  BY_HANDLE_FILE_INFORMATION information;
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &information) &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  return regular;
}

namespace {

// The stream of a file just made with CreateFileW; null with the reason, the handle closed and the
// file removed, when the C runtime cannot take it.
std::FILE* StreamOfNewFile(HANDLE file, const std::filesystem::path& path, std::string* reason) {
  const int handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  std::FILE* stream = handle >= 0 ? _fdopen(handle, "wb") : nullptr;
  if (stream == nullptr) {
    *reason = std::strerror(errno);
    if (handle >= 0) {
      _close(handle);
    } else {
      CloseHandle(file);
    }
    DeleteFileW(path.c_str());
  }
  return stream;
}

}  // namespace

std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path* created,
                            std::string* reason) {
  // A read-only file stays as it is, as it would for a write in place.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    *reason = SystemMessage(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  const std::wstring prefix = L".zda-dump-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 1000000) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = folder / (prefix + std::to_wstring(attempt) + L".tmp");
    // Shared for deletion, so that Ctrl+C can remove it while it is being written.
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    std::FILE* stream = StreamOfNewFile(file, name, reason);
    if (stream == nullptr) return nullptr;
    *created = name;
    return stream;
  }
  *reason =
      "cannot create a file in " + PathArgument(folder) + ": " + SystemMessage(GetLastError());
  return nullptr;
}

std::FILE* OpenForWriting(const std::filesystem::path& target, std::string* reason) {
  std::FILE* file = _wfopen(target.c_str(), L"wb");
  if (file == nullptr) *reason = std::strerror(errno);
  return file;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string* reason) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *reason = "cannot rename " + PathArgument(from) + " to " + PathArgument(to) + ": " +
            SystemMessage(GetLastError());
  return false;
}

// ---------------------------------------------------------------------------------------------
// Leftovers on the console's events. The handler runs on a thread of its own while the program
// goes on: the paths are guarded by a lock. A file another program holds open (the plug-in
// reading the copy of standard input) cannot be removed; the rest goes.

// ---------------------------------------------------------------------------------------------
// Standard input's copy and its folder.

std::filesystem::path MakePrivateTempDirectory(std::string* reason) {
  std::vector<wchar_t> base(MAX_PATH + 1);
  DWORD length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  if (length > base.size()) {
    base.resize(length);
    length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  }
  if (length == 0 || length >= base.size()) {
    *reason = "no temporary folder (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  const std::filesystem::path folder(std::wstring(base.data(), length));
  const std::wstring prefix = L"zda-dump-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 1000000) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path made = folder / (prefix + std::to_wstring(attempt));
    if (CreateDirectoryW(made.c_str(), nullptr)) return made;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  *reason = "cannot make a temporary folder in " + PathArgument(folder) + " (error " +
            std::to_string(GetLastError()) + ")";
  return {};
}

std::FILE* CreateNewFile(const std::filesystem::path& path, std::string* reason) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = "error " + std::to_string(GetLastError());
    return nullptr;
  }
  return StreamOfNewFile(file, path, reason);
}

void SetStdinBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
}

std::optional<std::uint64_t> StdinBytesLeft() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  LARGE_INTEGER size;
  LARGE_INTEGER position;
  LARGE_INTEGER zero = {};
  if (!GetFileSizeEx(input, &size) || !SetFilePointerEx(input, zero, &position, FILE_CURRENT) ||
      position.QuadPart > size.QuadPart) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart - position.QuadPart);
}

void RemoveDirectoryQuietly(const std::filesystem::path& path) {
  RemoveDirectoryW(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// Lists of --check.

std::FILE* OpenListFile(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"rb");
}

void ReadStandardInputAsBytes() {
  (void)_setmode(_fileno(stdin), _O_BINARY);
}

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(reinterpret_cast<std::intptr_t>(file)));
}

ReadOnlyFile::~ReadOnlyFile() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // The place of each read is given with it, as pread does.
    OVERLAPPED place{};
    const std::uint64_t at = offset + done;
    place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out.data() + done, want, &got, &place)) {
      return GetLastError() == ERROR_HANDLE_EOF ? done : 0;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::optional<std::uint64_t> ReadOnlyFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace zda::dump
