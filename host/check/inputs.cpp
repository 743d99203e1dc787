#include "inputs.h"

#include <cerrno>
#include <cstring>

#include "host/system/arguments.h"
#include "host/system/files.h"

namespace zda::dump {

namespace fs = std::filesystem;

namespace {

// A file of a folder's walk as the user would write it: the folder as typed, then the separator
// it was typed with, so that a line never mixes "/" and "\" (on Windows, where both separate;
// elsewhere only "/" does).
std::string ShownEntry(const std::string& folder, const fs::path& name) {
  const std::string leaf = PathArgument(name);
  if (folder.empty() || folder.back() == '/') return folder + leaf;
  if constexpr (fs::path::preferred_separator != '/') {
    // "C:" names the current folder of drive C, as "C:a.tga" does its file.
    if (folder.back() == '\\' || folder.back() == ':') return folder + leaf;
    const std::size_t last = folder.find_last_of("/\\");
    return folder + (last == std::string::npos ? '\\' : folder[last]) + leaf;
  }
  return folder + '/' + leaf;
}

}  // namespace

struct CheckInputs::Walk {
  fs::path folder;
  std::string shown;
  fs::directory_iterator entries;
  std::optional<std::string> failure;  // why the folder could be read only in part
};

CheckInputs::CheckInputs(std::vector<std::string> arguments, WalkSettings settings)
    : arguments_(std::move(arguments)), settings_(std::move(settings)) {}

CheckInputs::~CheckInputs() {
  if (list_ != nullptr && listOwned_) std::fclose(list_);
}

bool CheckInputs::Open(std::string* reason) {
  if (settings_.filesFrom.empty()) return true;
  if (settings_.filesFrom == "-") {
    list_ = stdin;
    ReadStandardInputAsBytes();
    SkipByteOrderMark();
    return true;
  }
  std::error_code error;
  if (fs::is_directory(ArgumentPath(settings_.filesFrom), error)) {
    *reason = "it is a folder";
    return false;
  }
  list_ = OpenListFile(ArgumentPath(settings_.filesFrom));
  if (list_ == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  listOwned_ = true;
  SkipByteOrderMark();
  return true;
}

void CheckInputs::SkipByteOrderMark() {
  const int first = std::getc(list_);
  if (first == 0xEF) {
    const int second = std::getc(list_);
    const int third = second == 0xBB ? std::getc(list_) : EOF;
    if (second == 0xBB && third == 0xBF) return;
    // Not a mark: the bytes are the first entry's. A stream takes back only one byte, so the
    // others are kept for the entry.
    pending_.push_back(static_cast<char>(first));
    if (second != EOF) pending_.push_back(static_cast<char>(second));
    if (third != EOF) pending_.push_back(static_cast<char>(third));
    return;
  }
  if (first == 0xFF || first == 0xFE) {
    const int second = std::getc(list_);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      listFailure_ =
          "the list is written in UTF-16; write it in UTF-8 (PowerShell: Out-File -Encoding utf8 "
          "or Set-Content -Encoding utf8)";
      return;
    }
    pending_.push_back(static_cast<char>(first));
    if (second != EOF) pending_.push_back(static_cast<char>(second));
    return;
  }
  if (first != EOF) std::ungetc(first, list_);
}

// The next FILE argument, then the next entry of the list; a list's line may end in CR LF, and
// empty entries are skipped.
std::optional<std::string> CheckInputs::NextArgument(bool* fromList) {
  *fromList = false;
  if (nextArgument_ < arguments_.size()) return arguments_[nextArgument_++];
  *fromList = true;
  if (list_ == nullptr || listFailure_) return std::nullopt;
  return NextListEntry();
}

// A read error is not the end of the list: it stops the check with the system's reason, so that
// a list that could not be read is never taken for a short one.
std::optional<std::string> CheckInputs::NextListEntry() {
  const int end = settings_.nullSeparated ? '\0' : '\n';
  std::string entry = std::move(pending_);
  pending_.clear();
  for (;;) {
    const int character = std::getc(list_);
    if (character == EOF && std::ferror(list_)) {
      listFailure_ = std::strerror(errno);
      return std::nullopt;
    }
    if (character == EOF && entry.empty()) return std::nullopt;
    if (character == EOF || character == end) {
      ++listEntries_;
      if (!settings_.nullSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
      if (entry.empty()) continue;
      return entry;
    }
    if (entry.size() == LIST_ENTRY_MOST) {
      listFailure_ = "entry " + std::to_string(listEntries_ + 1) + " is longer than " +
                     std::to_string(LIST_ENTRY_MOST) + " bytes, longer than any path";
      return std::nullopt;
    }
    entry += static_cast<char>(character);
  }
}

std::optional<CheckInput> CheckInputs::Take(std::string path, bool walked) {
  CheckInput input;
  input.position = position_++;
  input.path = std::move(path);
  input.walked = walked;
  return input;
}

void CheckInputs::Enter(const fs::path& folder, const std::string& shown) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    unreadable_ = "the folder cannot be read: " + error.message();
    return;
  }
  walks_.push_back(std::make_unique<Walk>(Walk{folder, shown, std::move(entries), std::nullopt}));
}

// The next file of the open folders: their regular files (and, with -L, what links to them), a
// subfolder entered as it is met when -r is given. A link to a folder that holds it is not
// followed again.
std::optional<CheckInput> CheckInputs::NextWalked() {
  while (!walks_.empty()) {
    Walk& walk = *walks_.back();
    std::error_code error;
    if (walk.entries == fs::directory_iterator()) {
      // A folder whose reading broke off is named after the files met before the break, so that
      // a cut walk is never taken for a whole one.
      std::optional<std::string> failure = std::move(walk.failure);
      const std::string shown = walk.shown;
      walks_.pop_back();
      if (failure) {
        CheckInput input = *Take(shown, true);
        input.unreadableFolder = "the folder could be read only in part: " + *failure;
        return input;
      }
      continue;
    }
    const fs::directory_entry entry = *walk.entries;
    walk.entries.increment(error);
    if (error) {
      walk.failure = error.message();
      walk.entries = fs::directory_iterator();
    }
    const std::string shown = ShownEntry(walk.shown, entry.path().filename());
    fs::file_status status = entry.symlink_status(error);
    const bool link = fs::is_symlink(status);
    if (link) {
      if (!settings_.follow) continue;
      status = entry.status(error);
      // A link to nothing: named as a file, so that the check says it cannot be read.
      if (error) return Take(shown, true);
    }
    if (fs::is_directory(status)) {
      if (!settings_.recursive) continue;
      bool loop = false;
      for (std::size_t i = 0; link && i < walks_.size() && !loop; ++i) {
        loop = fs::equivalent(entry.path(), walks_[i]->folder, error);
      }
      if (loop) continue;
      Enter(entry.path(), shown);
      if (unreadable_) {
        CheckInput input = *Take(shown, true);
        input.unreadableFolder = std::move(unreadable_);
        unreadable_.reset();
        return input;
      }
      continue;
    }
    if (fs::is_regular_file(status)) return Take(shown, true);
  }
  return std::nullopt;
}

std::optional<CheckInput> CheckInputs::Next() {
  if (std::optional<CheckInput> walked = NextWalked()) return walked;
  bool fromList = false;
  while (std::optional<std::string> argument = NextArgument(&fromList)) {
    if (*argument == "-" && !fromList) {
      std::optional<CheckInput> input = Take(*argument, false);
      input->standardInput = true;
      return input;
    }
    std::error_code error;
    const fs::path path = ArgumentPath(*argument);
    if (!fs::is_directory(path, error)) return Take(*argument, false);
    Enter(path, *argument);
    if (unreadable_) {
      CheckInput input = *Take(*argument, false);
      input.unreadableFolder = std::move(unreadable_);
      unreadable_.reset();
      return input;
    }
    if (std::optional<CheckInput> walked = NextWalked()) return walked;
  }
  return std::nullopt;
}

}  // namespace zda::dump
