// The file system as zda-dump needs it beyond std::filesystem: files that replace others in one
// step, private folders for the copy of standard input, files known across their names, and files
// opened once for reading. files_posix.cpp and files_windows.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zda::dump {

// Removes a file; quietly, where nothing can be done about a failure.
void RemoveFileQuietly(const std::filesystem::path& path);

// Identifies a file across its names (hard links, symbolic links followed): equal for two paths
// of one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);
// The file standard input reads, when it is one.
std::optional<FileIdentity> IdentifyStandardInput();

// True when path does not exist or is a regular file (links followed): a file that a new one can
// be renamed over.
bool IsNewOrRegularFile(const std::filesystem::path& path);
// A new, empty file in the folder of target under a name no other file has, ready to become target
// (on Linux with the target's permissions, or those a new file gets); null with the reason when it
// cannot be made, or when target is a file this user may not write (read-only on Windows).
std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path* created,
                            std::string* reason);
// Opens target for writing, emptying it; for targets that are not regular files.
std::FILE* OpenForWriting(const std::filesystem::path& target, std::string* reason);
// Renames from over to in one step; false with the system's reason.
[[nodiscard]] bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string* reason);

// A new folder in the temporary folder that only this user can enter (mkdtemp, or a folder
// created only if new); empty with the reason when none can be made.
std::filesystem::path MakePrivateTempDirectory(std::string* reason);
// Creates path for writing in binary mode, failing with the reason when anything is already
// there.
std::FILE* CreateNewFile(const std::filesystem::path& path, std::string* reason);
// Standard input without line-end translation.
void SetStdinBinary();
// When standard input is a regular file: the bytes from its position to its end.
std::optional<std::uint64_t> StdinBytesLeft();
// Removes an empty folder; quietly, as nothing can be done about a failure here.
void RemoveDirectoryQuietly(const std::filesystem::path& path);

// The list file of --files-from, opened for reading bytes; null with errno set when it cannot be.
std::FILE* OpenListFile(const std::filesystem::path& path);
// Standard input as bytes, for a list given as -.
void ReadStandardInputAsBytes();

// A file opened for reading, once, for every read of its bytes: the file an analysis
// examines is opened by zda-dump no more than once, whatever reads it.
class ReadOnlyFile {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<ReadOnlyFile> Open(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Reads up to out.size() bytes at offset; the count read (less at the end of the file, 0 on
  // an error).
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);
  // The size of the file now; empty when it cannot be measured.
  std::optional<std::uint64_t> Size();

 private:
  explicit ReadOnlyFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a descriptor, or a HANDLE on Windows
};

}  // namespace zda::dump
