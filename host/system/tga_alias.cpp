/*
 * Gives one file at a time a second name ending in .tga inside a private folder. Make creates the
 * folder, and Alias puts a link or, failing that, a copy into it and returns its path. That path
 * holds only until the next Alias call or the destructor, which remove the entry. Folder and entry
 * are registered for removal on a signal and forgotten once normal cleanup has handled them.
 */
#include "tga_alias.h"

#include <system_error>

#include "arguments.h"
#include "files.h"
#include "signals.h"
#include "stdin_file.h"
#include "terminal_text.h"

namespace zda::dump {

std::string TgaAliasName(const std::filesystem::path& file) {
  std::filesystem::path name = file.filename();
  // Only the last extension is replaced: a.b.bmp becomes a.b.tga.
  name.replace_extension(".tga");
  return PathArgument(name);
}

std::unique_ptr<TgaAliases> TgaAliases::Make(std::string* reason) {
  std::unique_ptr<TgaAliases> aliases(new TgaAliases());
  aliases->directory_ = MakePrivateTempDirectory(reason);
  if (aliases->directory_.empty()) return nullptr;
  RemoveOnSignal(Leftover::ALIAS_FOLDER, aliases->directory_);
  return aliases;
}

TgaAliases::~TgaAliases() {
  RemoveLink();
  if (!directory_.empty()) RemoveDirectoryQuietly(directory_);
  Forget(Leftover::ALIAS_FOLDER);
}

void TgaAliases::RemoveLink() {
  if (!link_.empty()) RemoveFileQuietly(link_);
  link_.clear();
  Forget(Leftover::ALIAS_LINK);
}

std::string TgaAliases::Alias(const std::string& argument, std::string* reason) {
  RemoveLink();
  const std::filesystem::path file = ArgumentPath(argument);
  std::error_code error;
  // A symbolic link with a relative target is resolved from the link's own folder, so the target
  // is made absolute first.
  const std::filesystem::path target = std::filesystem::absolute(file, error);
  if (error) {
    *reason = "cannot find " + DisplayArgument(argument) + ": " + error.message();
    return {};
  }
  const std::filesystem::path link = directory_ / ArgumentPath(TgaAliasName(file));
  // Registered before it is created, so a signal in between still finds the path.
  RemoveOnSignal(Leftover::ALIAS_LINK, link);
#ifdef _WIN32
  // Symbolic links need a privilege most users lack; a hard link needs the same volume.
  std::filesystem::create_hard_link(target, link, error);
#else
  std::filesystem::create_symlink(target, link, error);
#endif
  if (error) {
    error.clear();
    const std::uintmax_t size = std::filesystem::file_size(target, error);
    if (!error && size > STDIN_MAX_BYTES) {
      *reason = "cannot link " + DisplayArgument(argument) + " under a .tga name, and at " +
                std::to_string(size) + " bytes it is larger than the plug-in reads";
      Forget(Leftover::ALIAS_LINK);
      return {};
    }
    std::filesystem::copy_file(target, link, error);
  }
  if (error) {
    *reason = "cannot show " + DisplayArgument(argument) + " under a .tga name: " + error.message();
    // A failed copy may leave part of a file, and link_ is not set yet, so RemoveLink would miss
    // it.
    RemoveFileQuietly(link);
    Forget(Leftover::ALIAS_LINK);
    return {};
  }
  link_ = link;
  return PathArgument(link);
}

}  // namespace zda::dump
