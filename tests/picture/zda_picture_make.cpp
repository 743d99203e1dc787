// zda-picture-make DIR: writes the generated set of pictures into DIR.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "picture_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zda-picture-make DIR\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // A folder that already exists is accepted; a failure to create one throws.
  std::filesystem::create_directories(folder);
  for (const auto& file : zda::picture::testing::GeneratedSet()) {
    // Binary mode keeps bytes that look like line ends unchanged, and an existing file of the same
    // name is replaced.
    std::ofstream out(folder / file.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
