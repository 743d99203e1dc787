// Linux: the arguments are the bytes the shell gave, wildcards expanded by the shell.
#include <string>
#include <system_error>
#include <vector>

#include "arguments.h"

namespace zda::dump {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // The range ends before argv[argc], the terminating null pointer.
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path ArgumentPath(const std::string& argument) {
  return std::filesystem::path(argument);
}

std::string PluginFileName(const std::string& argument) {
  return argument;
}

std::string PathArgument(const std::filesystem::path& path) {
  return path.string();
}

// The flag for folders goes unnamed because nothing is matched here.
std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files, bool) {
  return files;
}

std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
  // The link names the running executable itself, however it was started.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
  // Without /proc, argv0 is resolved against the current directory, so a bare "zda-dump" found
  // through PATH yields that directory.
  return std::filesystem::absolute(argv0, error).parent_path();
}

}  // namespace zda::dump
