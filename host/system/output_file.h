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

#include "signals.h"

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
  // slot: where the signals find the new file, one for each file a run writes at once.
  static std::unique_ptr<ReplacingFile> Open(const std::filesystem::path& target,
                                             std::string* reason,
                                             Leftover slot = Leftover::OUTPUT_FILE);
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
  Leftover slot_ = Leftover::OUTPUT_FILE;
};

}  // namespace zda::dump
