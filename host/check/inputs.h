// The files --check looks at, one at a time, in a stable order: the FILE arguments, then the
// entries of --files-from, a folder among them standing for the files in it (and, with -r, in its
// subfolders). Nothing is gathered ahead: a walk holds one open folder per level, a list one entry,
// so that millions of files cost no more memory than ten.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zda::dump {

// The longest entry a list may hold: longer than any path a system takes, so that a list without
// line ends (or a device that never ends a line) cannot take all the memory.
inline constexpr std::size_t LIST_ENTRY_MOST = 65536;

struct CheckInput {
  std::uint64_t position = 0;  // in the whole list, counted from 0; holes never occur
  std::string path;            // as given, or the folder's path joined with the names
  bool walked = false;         // found in a folder rather than named
  bool standardInput = false;  // the FILE argument "-" (in a list, "-" names a file)
  // A folder of the walk that could not be read, or only in part: the message, and no file to
  // check.
  std::optional<std::string> unreadableFolder;
};

struct WalkSettings {
  bool recursive = false;      // -r: subfolders too
  bool follow = false;         // -L: symbolic links to files and folders are followed
  std::string filesFrom;       // --files-from: a file of paths, "-" for standard input; "" none
  bool nullSeparated = false;  // -0: the list's entries end in NUL instead of a line end
};

class CheckInputs {
 public:
  CheckInputs(std::vector<std::string> arguments, WalkSettings settings);
  ~CheckInputs();
  CheckInputs(const CheckInputs&) = delete;
  CheckInputs& operator=(const CheckInputs&) = delete;

  // Opens the list of --files-from; false with the reason when it cannot be read.
  [[nodiscard]] bool Open(std::string* reason);
  // The next file, or nothing at the end, or nothing because the list cannot be read on: then
  // ListFailure says why.
  std::optional<CheckInput> Next();
  // Why the list stopped before its end (a read error, an entry longer than any path, a list
  // written in UTF-16); empty while the list reads well.
  const std::optional<std::string>& ListFailure() const { return listFailure_; }

 private:
  struct Walk;

  // The next FILE argument, then the next entry of the list; fromList tells which.
  std::optional<std::string> NextArgument(bool* fromList);
  std::optional<std::string> NextListEntry();
  // A UTF-8 byte order mark is passed over; a UTF-16 one stops the list.
  void SkipByteOrderMark();
  std::optional<CheckInput> Take(std::string path, bool walked);
  std::optional<CheckInput> NextWalked();
  void Enter(const std::filesystem::path& folder, const std::string& shown);

  std::vector<std::string> arguments_;
  std::size_t nextArgument_ = 0;
  WalkSettings settings_;
  std::FILE* list_ = nullptr;
  bool listOwned_ = false;
  std::vector<std::unique_ptr<Walk>> walks_;  // the open folders, outermost first
  std::optional<std::string> unreadable_;     // set by Enter, handed out by Next
  std::optional<std::string> listFailure_;
  std::string pending_;  // bytes of the first entry read while looking for a byte order mark
  std::uint64_t listEntries_ = 0;  // entries read from the list, for the place of a failure
  std::uint64_t position_ = 0;
};

}  // namespace zda::dump
