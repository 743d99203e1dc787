// Writes the files of the whole-process benchmark into a directory, so that zda-dump and the
// tools users run instead can be timed on them side by side.
// Usage: make_bench_files DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const zda::test::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_bench_files DIRECTORY\n", stderr);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  const std::filesystem::path path = directory / "developer_65535.tga";
  if (error || !WriteFile(path, zda::bench::DeveloperDirectoryTga(65535))) {
    std::fprintf(stderr, "make_bench_files: cannot write %s\n", path.string().c_str());
    return 1;
  }
  std::printf("%s\n", path.string().c_str());
  return 0;
}
