// A file shown to the plug-in under a ".tga" name (--as tga): the plug-in knows a TGA file only by
// that extension, as it knows standard input only by --name. The file is not copied: a link to it
// (a symbolic link; on Windows a hard link) in a private temporary folder carries the file's name
// with ".tga" in place of its extension. Where no link can be made, the file is copied, up to the
// largest file the plug-in reads. The link and the folder go with the object, or when a signal
// ends the program first.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zda::dump {

class TgaAliases {
 public:
  // The folder the links go in; null with the reason when it cannot be made.
  static std::unique_ptr<TgaAliases> Make(std::string* reason);
  ~TgaAliases();
  TgaAliases(const TgaAliases&) = delete;
  TgaAliases& operator=(const TgaAliases&) = delete;

  // The argument's file under its ".tga" name, named as a command-line argument names a file; the
  // link of the previous call goes first. Empty with the reason when neither a link nor a copy
  // can be made.
  std::string Alias(const std::string& argument, std::string* reason);

 private:
  TgaAliases() = default;
  void RemoveLink();

  std::filesystem::path directory_;
  std::filesystem::path link_;  // empty while there is none
};

// The name a file is shown under: its name with ".tga" in place of its extension.
std::string TgaAliasName(const std::filesystem::path& file);

}  // namespace zda::dump
