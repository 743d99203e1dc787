#include "analysis/probe_support.h"

#include <cstring>

#include "analysis/analyze_file.h"
#include "stream/readers.h"

namespace zda {
namespace {

constexpr std::size_t EXTENSION_BUFFER_SIZE = 256;

std::uint32_t Decide(FormatTable formats, const ProbeInput& input) noexcept {
  const FormatModule* format = FindFormat(formats, input);
  return format == nullptr ? PROBE_UNSUPPORTED : format->probeAnswer;
}

std::uint32_t ProbeFile(FormatTable formats, const char* path) noexcept {
  InputFile file;
  if (!file.Open(path)) return PROBE_UNSUPPORTED;
  const std::int64_t size = MeasureFileSize(file);
  if (size <= 0 || size >= FILE_SIZE_LIMIT) return PROBE_UNSUPPORTED;
  file.LimitReadAhead(size);
  ProbeInput input{};
  if (ReadBytes(file, static_cast<int>(PROBE_FIRST_BYTES), input.first) !=
      static_cast<int>(PROBE_FIRST_BYTES)) {
    return PROBE_UNSUPPORTED;
  }
  input.firstCount = PROBE_FIRST_BYTES;
  // The extension of the whole path: a '.' in a folder name counts too.
  char extension[EXTENSION_BUFFER_SIZE];
  (void)GetLowerExtension(path, extension, sizeof extension);  // compared as a text
  input.extension = extension;
  return Decide(formats, input);
}

// The host declares the buffer's size; the size word and the whole extension text, NUL
// included, must lie inside it, or the buffer is not examined at all.
std::uint32_t ProbeBuffer(FormatTable formats, const char* buffer,
                          std::int32_t bufferSize) noexcept {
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
  ProbeInput input{};
  std::memcpy(input.first, buffer, sizeof input.first);
  input.firstCount = PROBE_FIRST_BYTES;
  input.extension = extension;  // compared as the host gave it, without lower-casing
  return Decide(formats, input);
}

}  // namespace

std::uint32_t ProbeSupport(FormatTable formats, const char* source, int isFile,
                           std::int32_t bufferSize) noexcept {
  if (isFile != 0) return ProbeFile(formats, source);
  return ProbeBuffer(formats, source, bufferSize);
}

}  // namespace zda
