// Where the decoder's bytes come from: a file or a span of memory, read at an offset. Files are
// read, never mapped, so a file cut short while it is read gives a short read, not a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace zda::picture {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies the bytes from offset on into out; fewer than out.size() only where the source ends
  // or a read fails. Returns how many were copied.
  [[nodiscard]] virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // The size when the source was opened (a file may shrink afterwards: reads then come short).
  [[nodiscard]] virtual std::uint64_t Size() const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
 public:
  // Null when the file cannot be opened.
  [[nodiscard]] static std::unique_ptr<FileSource> Open(const std::filesystem::path& path);
  [[nodiscard]] std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  [[nodiscard]] std::uint64_t Size() const override { return size_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  FileSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_;
};

}  // namespace zda::picture
