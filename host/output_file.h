// The file of -o must never cost the user a file: it may not be one of the inputs or the plug-in
// (writing it would destroy what is about to be read, or the library that is running), and what it
// held before is replaced only once every byte of the new content is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zda::dump {

// What the output would collide with; empty when it is a file of its own. inputs are the FILE
// arguments ("-" stands for standard input), plugin the plug-in's file (empty when none).
std::string OutputClash(const std::string& output, const std::vector<std::string>& inputs,
                        const std::filesystem::path& plugin);

// A file written beside its target under a name of its own, then renamed over the target.
class ReplacingFile {
 public:
  // Opens the file that takes target's place; null with the reason when it cannot. A target that
  // exists but is not a regular file (a device, a pipe) is written directly, as nothing could be
  // renamed over it.
  static std::unique_ptr<ReplacingFile> Open(const std::filesystem::path& target,
                                             std::string* reason);
  // Removes the new file unless Commit made it the target.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* Stream() const { return stream_; }
  // Closes the stream and, when written beside the target, renames the new file over it. False
  // with the system's reason when the close or the rename fails (the target is then untouched).
  [[nodiscard]] bool Commit(std::string* reason);
  // Closes the stream and removes the new file, leaving the target as it was.
  void Discard();

 private:
  ReplacingFile() = default;

  std::FILE* stream_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when the target is written directly
};

// The system's part, in platform_posix.cpp and platform_windows.cpp.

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

}  // namespace zda::dump
