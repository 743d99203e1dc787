/*
 * Serves bytes at an offset from memory or from a file and returns the number copied, which falls
 * short at the end of the data or on a failed read. The file reader seeks before it reads, so
 * requests may come in whatever order. The C stream's position is shared state, so two threads
 * must not read through one file source at once.
 */
#include "host/picture/byte_source.h"

#include <algorithm>
#include <cstring>

namespace zda::picture {

namespace {

// One read call never asks the C library for more than this, so that a huge request on a file
// that is being cut short gives back what was there in pieces.
constexpr std::size_t kChunk = std::size_t{1} << 20;

[[nodiscard]] bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Leaves the file at its end, which does no harm as ReadAt seeks first. A failed seek or tell
// counts as size 0.
[[nodiscard]] std::uint64_t SizeOf(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
  const long long end = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(file);
#endif
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

}  // namespace

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Tested before the cast, so start lies inside the span and the subtraction below cannot wrap.
  if (offset >= bytes_.size()) return 0;
  const std::size_t start = static_cast<std::size_t>(offset);
  const std::size_t count = std::min(out.size(), bytes_.size() - start);
  if (count != 0) std::memcpy(out.data(), bytes_.data() + start, count);
  return count;
}

std::unique_ptr<FileSource> FileSource::Open(const std::filesystem::path& path) {
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) return nullptr;
  const std::uint64_t size = SizeOf(file);
  return std::unique_ptr<FileSource>(new FileSource(file, size));
}

std::size_t FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!SeekTo(file_.get(), offset)) return 0;
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t want = std::min(kChunk, out.size() - done);
    const std::size_t got = std::fread(out.data() + done, 1, want, file_.get());
    done += got;
    if (got < want) break;
  }
  return done;
}

}  // namespace zda::picture
