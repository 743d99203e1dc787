#include "analysis/probe_support.h"

#include <cstring>

#include "analysis/analyzer_context.h"
#include "stream/readers.h"

namespace zda {
namespace {

constexpr std::size_t EXTENSION_BUFFER_SIZE = 256;

std::uint32_t Decide(const std::uint8_t* first, const char* extension) noexcept {
  if (ClassifySunRasterMagic(first) != SUN_RASTER_NONE) return PROBE_SUN_RASTER;
  if (std::strcmp(extension, ".tga") == 0) return PROBE_TGA;
  return PROBE_UNSUPPORTED;
}

std::uint32_t ProbeFile(const char* path) noexcept {
  InputFile file;
  if (!file.Open(path)) return PROBE_UNSUPPORTED;
  const std::int64_t size = MeasureFileSize(file);
  if (size <= 0 || size >= FILE_SIZE_LIMIT) return PROBE_UNSUPPORTED;
  file.LimitReadAhead(size);
  std::uint8_t first[4];
  if (ReadBytes(file, 4, first) != 4) return PROBE_UNSUPPORTED;
  // The extension of the whole path: a '.' in a folder name counts too.
  char extension[EXTENSION_BUFFER_SIZE];
  (void)GetLowerExtension(path, extension, sizeof extension);  // compared as a text
  return Decide(first, extension);
}

// The host declares the buffer's size; the size word and the whole extension text, NUL
// included, must lie inside it, or the buffer is not examined at all.
std::uint32_t ProbeBuffer(const char* buffer, std::int32_t bufferSize) noexcept {
  if (bufferSize < PROBE_MIN_BUFFER_SIZE || buffer == nullptr) return PROBE_UNSUPPORTED;
  const std::int64_t size = bufferSize;
  if (size <= PROBE_EXTENSION_OFFSET) return PROBE_UNSUPPORTED;
  const char* extension = buffer + PROBE_EXTENSION_OFFSET;
  const auto textRoom = static_cast<std::size_t>(size - PROBE_EXTENSION_OFFSET);
  if (std::memchr(extension, '\0', textRoom) == nullptr) return PROBE_UNSUPPORTED;
  // Only zero or not matters, so the word's byte order does not.
  const char* sizeWord = buffer + PROBE_SIZE_OFFSET;
  if (sizeWord[0] == 0 && sizeWord[1] == 0 && sizeWord[2] == 0 && sizeWord[3] == 0) {
    return PROBE_UNSUPPORTED;
  }
  std::uint8_t first[4];
  std::memcpy(first, buffer, sizeof first);
  return Decide(first, extension);
}

}  // namespace

std::uint32_t ProbeSupport(const char* source, int isFile, std::int32_t bufferSize) noexcept {
  if (isFile != 0) return ProbeFile(source);
  return ProbeBuffer(source, bufferSize);
}

}  // namespace zda
