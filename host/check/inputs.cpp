#include "inputs.h"

#include <cerrno>
#include <cstring>

#include "host/system/arguments.h"
#include "host/system/files.h"

namespace zda::dump {

namespace fs = std::filesystem;

struct CheckInputs::Walk {
  fs::path folder;
  std::string shown;
  fs::directory_iterator entries;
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
  return true;
}

// The next FILE argument, then the next entry of the list; a list's line may end in CR LF, and
// empty entries are skipped.
std::optional<std::string> CheckInputs::NextArgument(bool* fromList) {
  *fromList = false;
  if (nextArgument_ < arguments_.size()) return arguments_[nextArgument_++];
  *fromList = true;
  if (list_ == nullptr) return std::nullopt;
  const int end = settings_.nullSeparated ? '\0' : '\n';
  std::string entry;
  for (;;) {
    const int character = std::getc(list_);
    if (character == EOF && entry.empty()) return std::nullopt;
    if (character == EOF || character == end) {
      if (!settings_.nullSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
      if (entry.empty()) continue;
      return entry;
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
    unreadable_ = error.message();
    return;
  }
  walks_.push_back(std::make_unique<Walk>(Walk{folder, shown, std::move(entries)}));
}

// The next file of the open folders: their regular files (and, with -L, what links to them), a
// subfolder entered as it is met when -r is given. A link to a folder that holds it is not
// followed again.
std::optional<CheckInput> CheckInputs::NextWalked() {
  while (!walks_.empty()) {
    Walk& walk = *walks_.back();
    std::error_code error;
    if (walk.entries == fs::directory_iterator()) {
      walks_.pop_back();
      continue;
    }
    const fs::directory_entry entry = *walk.entries;
    walk.entries.increment(error);
    if (error) walk.entries = fs::directory_iterator();  // the rest of the folder is lost
    const std::string shown = PathArgument(ArgumentPath(walk.shown) / entry.path().filename());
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
