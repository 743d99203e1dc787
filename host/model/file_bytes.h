// The bytes of the file an analysis examines, for the readers beside the plug-in: the rules that
// read what the block points at, the hint on a file not recognised, the page's hex view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zda::dump {

class FileBytes {
 public:
  virtual ~FileBytes() = default;
  // Reads up to out.size() bytes at offset; the count read (less at the end of the file, 0 on
  // an error).
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // The size of the file now; empty when it cannot be opened or measured.
  virtual std::optional<std::uint64_t> Size() { return std::nullopt; }
};

// The file at path, opened on its first use and then kept open for every other; reads of a file
// that cannot be opened read nothing.
std::unique_ptr<FileBytes> OpenFileBytes(const std::string& path);

}  // namespace zda::dump
