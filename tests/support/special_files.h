// Files that are not regular files, named as a host might name them, and a way to run code on
// them that fails instead of hanging when the code blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace zda::test {

struct SpecialFile {
  const char* label;
  std::string path;
};

// A FIFO named fifo.tga and a character device (/dev/null) behind a symlink named device.tga,
// both inside dir. Empty when the FIFO cannot be made.
std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir);

// Runs body in a child process and gives its exit status (body's result, 0 to 255), or nullopt
// when the child has not ended within the seconds given (it is then killed) or died by a signal.
std::optional<int> RunInChildWithin(const std::function<int()>& body, int seconds);

}  // namespace zda::test
