/*
 * Keeps an output path apart from the files a run reads, and holds back its new content until it
 * is complete. OutputClash compares file identities, so another name for the same file is still
 * caught. Open writes to a temporary file beside the target, or directly to a target that is not a
 * regular file; an empty temporary_ marks the direct case for Commit and Discard. A temporary file
 * that Commit does not rename is removed by Discard, which the destructor also calls.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "arguments.h"
#include "files.h"
#include "signals.h"
#include "terminal_text.h"

namespace zda::dump {

namespace {

// The file a symbolic link names is the one to replace: the link itself stays.
std::filesystem::path LinkTarget(const std::filesystem::path& target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
  const std::filesystem::path resolved = std::filesystem::canonical(target, error);
  return error ? target : resolved;
}

bool SameFile(const std::optional<FileIdentity>& file, const std::optional<FileIdentity>& other) {
  // Two empty optionals would compare equal, so both identities must be present first.
  return file && other && *file == *other;
}

}  // namespace

std::string OutputClash(const std::string& output, const std::vector<std::string>& inputs,
                        const std::filesystem::path& plugin) {
  const std::filesystem::path file = ArgumentPath(output);
  // Only a regular file can be destroyed by writing it; a device or a pipe may well be shared.
  if (!IsNewOrRegularFile(file)) return {};
  const std::optional<FileIdentity> identity = IdentifyFile(file);
  // An output that does not exist yet has no identity and clashes with nothing.
  if (!identity) return {};
  for (const std::string& input : inputs) {
    if (input == "-") {
      if (SameFile(identity, IdentifyStandardInput())) return "standard input";
    } else if (SameFile(identity, IdentifyFile(ArgumentPath(input)))) {
      return "the input " + DisplayArgument(input);
    }
  }
  if (!plugin.empty() && SameFile(identity, IdentifyFile(plugin))) {
    return "the plug-in " + DisplayFilesystemPath(plugin);
  }
  return {};
}

std::unique_ptr<ReplacingFile> ReplacingFile::Open(const std::filesystem::path& target,
                                                   std::string* reason, Leftover slot) {
  std::unique_ptr<ReplacingFile> file(new ReplacingFile());
  file->slot_ = slot;
  file->target_ = LinkTarget(target);
  if (!IsNewOrRegularFile(file->target_)) {
    file->stream_ = OpenForWriting(file->target_, reason);
    return file->stream_ != nullptr ? std::move(file) : nullptr;
  }
  file->stream_ = CreateFileBeside(file->target_, &file->temporary_, reason);
  if (file->stream_ == nullptr) return nullptr;
  RemoveOnSignal(slot, file->temporary_);
  return file;
}

ReplacingFile::~ReplacingFile() {
  Discard();
}

bool ReplacingFile::Commit(std::string* reason) {
  errno = 0;
  // The stream is invalid after fclose even when that fails, so the member is nulled first and
  // Discard cannot close it again.
  const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
  if (!closed) {
    *reason = std::strerror(errno != 0 ? errno : EIO);
    Discard();
    return false;
  }
  if (temporary_.empty()) return true;
  if (!RenameOver(temporary_, target_, reason)) {
    Discard();
    return false;
  }
  // The temporary name is gone after the rename; emptying it leaves the destructor's Discard
  // nothing to remove.
  temporary_.clear();
  Forget(slot_);
  return true;
}

void ReplacingFile::Discard() {
  if (stream_ != nullptr) std::fclose(std::exchange(stream_, nullptr));
  if (temporary_.empty()) return;
  // The file goes before Forget, so its slot stays registered for as long as it exists.
  RemoveFileQuietly(temporary_);
  temporary_.clear();
  Forget(slot_);
}

}  // namespace zda::dump
