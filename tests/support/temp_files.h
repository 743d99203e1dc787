// Scratch files for tests: a fresh directory per fixture, removed afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zda::test {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to name inside the directory (creating folders on the way); the full path.
  std::string Write(const std::string& name, const Bytes& bytes) const;
  // A sparse file of the given size.
  std::string WriteSparse(const std::string& name, std::uint64_t size) const;

 private:
  std::filesystem::path path_;
};

// Little-endian and big-endian byte builders for file fixtures.
void PutU16LE(Bytes& out, std::uint32_t value);
void PutU32LE(Bytes& out, std::uint32_t value);
void PutU16BE(Bytes& out, std::uint32_t value);
void PutU32BE(Bytes& out, std::uint32_t value);
void PutText(Bytes& out, const std::string& text);
void PutFill(Bytes& out, std::size_t count, std::uint8_t value = 0);

}  // namespace zda::test
