// Standard input as a file the plug-in can open. The plug-in reads a path and takes the format of
// a TGA file from the name's extension, so `zda-dump -` copies its input into a folder of its own
// under the name the plug-in is to see; the file and the folder go when the copy goes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zda::dump {

// The name the plug-in sees when --name is not given.
inline constexpr const char* STDIN_DEFAULT_NAME = "stdin";

// The final component of a --name (after the last '/' or '\'); empty when there is none, as for
// "dir/", "." or "..".
std::string NameForPlugin(std::string_view name);

class StdinFile {
 public:
  // Standard input copied to a new private folder as name (a final component); null with the
  // reason when it cannot be.
  static std::unique_ptr<StdinFile> Spool(const std::string& name, std::string* reason);
  ~StdinFile();
  StdinFile(const StdinFile&) = delete;
  StdinFile& operator=(const StdinFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  StdinFile() = default;

  std::string directory_;
  std::string path_;  // empty until the file exists
};

// The system's part, in stdin_file_posix.cpp and stdin_file_windows.cpp.

// A new folder in the temporary folder that only this user can enter (mkdtemp, or a folder
// created only if new); empty with the reason when none can be made.
std::string MakePrivateTempDirectory(std::string* reason);
// Creates path for writing in binary mode, failing when anything is already there.
std::FILE* CreateNewFile(const std::string& path);
// Standard input without line-end translation.
void SetStdinBinary();
// Removes a file and an empty folder; quietly, as nothing can be done about a failure here.
void RemoveFileQuietly(const std::string& path);
void RemoveDirectoryQuietly(const std::string& path);
// The separator that joins a folder and a name.
char PathSeparator();

}  // namespace zda::dump
