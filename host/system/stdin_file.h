// Standard input as a file the plug-in can open. The plug-in reads a path and takes the format of
// a TGA file from the name's extension, so `zda-dump -` copies its input into a folder of its own
// under the name the plug-in is to see; the file and the folder go when the copy goes, or when a
// signal ends the program first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zda::dump {

// The name the plug-in sees when --name is not given.
inline constexpr const char* STDIN_DEFAULT_NAME = "stdin";

// The largest file the plug-in analyses (4 GiB - 1): standard input is not copied past it.
inline constexpr std::uint64_t STDIN_MAX_BYTES = 0xFFFFFFFFULL;

// The final component of a --name (after the last '/' or '\'); empty when there is none, as for
// "dir/", "." or "..".
std::string NameForPlugin(std::string_view name);

enum class CopyOutcome { COPIED, TOO_LARGE, FAILED };

// Copies in to out until in ends; TOO_LARGE, having copied at most limit bytes, as soon as in
// holds more than limit; FAILED with the reason on a read or write error.
CopyOutcome CopyAtMost(std::FILE* in, std::FILE* out, std::uint64_t limit, std::string* reason);

class StdinFile {
 public:
  // Standard input copied to a new private folder as name (a final component); null with the
  // reason when it cannot be.
  static std::unique_ptr<StdinFile> Spool(const std::string& name, std::string* reason);
  ~StdinFile();
  StdinFile(const StdinFile&) = delete;
  StdinFile& operator=(const StdinFile&) = delete;

  // The copy, named as a command-line argument names a file (UTF-8 on Windows).
  const std::string& Path() const { return argument_; }

 private:
  StdinFile() = default;

  std::filesystem::path directory_;
  std::filesystem::path path_;  // empty until the file exists
  std::string argument_;
};

}  // namespace zda::dump
