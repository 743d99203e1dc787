// Writes the files of bench/run into the directory given (made when missing); a file already
// there is kept, so that a second run of the benchmark starts at once.
// Usage: make_bench_files DIRECTORY
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_files.h"

namespace {

struct BenchFile {
  const char* name;
  std::function<void(const std::string&)> write;
};

std::function<void(const std::string&)> Writing(std::function<zda::test::Bytes()> make) {
  return [make](const std::string& path) { zda::bench::WriteFile(path, make()); };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_files DIRECTORY\n");
    return 2;
  }
  namespace fs = std::filesystem;
  using namespace zda::bench;
  const fs::path directory = argv[1];
  fs::create_directories(directory);
  const BenchFile files[] = {
      {"rle_worst_8mib.tga", Writing([] { return OnePixelRunsTga(2048); })},
      {"rle_worst_32mib.tga", Writing([] { return OnePixelRunsTga(4096); })},
      {"rle_worst_128mib.tga", Writing([] { return OnePixelRunsTga(8192); })},
      {"rle_photo.tga", Writing([] { return PhotoTga(4096); })},
      {"raw_1mib.tga", Writing([] { return UncompressedTga(512); })},
      {"raw_64mib.tga", Writing([] { return UncompressedTga(4096); })},
      {"raw_1gib_sparse.tga", [](const std::string& path) { WriteSparseTga(path, 16384); }},
      {"developer_65535.tga", Writing([] { return DeveloperDirectoryTga(65535); })},
      // Folders, for zda-dump --check.
      {"check_small", [](const std::string& path) { WriteSmallFiles(path, 20000); }},
      {"check_large_rle", [](const std::string& path) { WriteLargeRleFiles(path); }},
      {"check_large_rle_alpha", [](const std::string& path) { WriteLargeRleFiles(path, 32); }},
  };
  for (const BenchFile& file : files) {
    const fs::path path = directory / file.name;
    if (fs::exists(path)) continue;
    // Written under a temporary name first: an interrupted run leaves no half file or folder.
    const fs::path partial = directory / (std::string(file.name) + ".partial");
    fs::remove_all(partial);
    file.write(partial.string());
    fs::rename(partial, path);
    std::printf("wrote %s\n", path.string().c_str());
  }
  return 0;
}
