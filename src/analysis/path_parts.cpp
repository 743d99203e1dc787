/*
 * Cuts the file name and the extension out of a path into the caller's buffers.
 */
#include <cstring>

#include "analysis/analyze_file.h"

namespace zda {
namespace {

std::size_t CopyCut(const char* text, std::size_t length, char* out, std::size_t outSize) noexcept {
  if (outSize == 0) return 0;
  // One byte is kept for the NUL: with outSize 4, "photo" is stored as "pho" and 3 is returned.
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
  return length;
}

}  // namespace

std::size_t GetFileNamePart(const char* path, char* out, std::size_t outSize) noexcept {
  const char* separator = std::strrchr(path, platform::PATH_SEPARATOR);
  const char* name = separator == nullptr ? path : separator + 1;
  return CopyCut(name, std::strlen(name), out, outSize);
}

std::size_t GetLowerExtension(const char* text, char* out, std::size_t outSize) noexcept {
  const char* dot = std::strrchr(text, '.');
  if (dot == nullptr) return CopyCut("", 0, out, outSize);
  // The dot is kept, so "A.TGA" gives ".tga". Only the copied characters are lowered, and the
  // input stays unchanged.
  const std::size_t length = CopyCut(dot, std::strlen(dot), out, outSize);
  for (std::size_t i = 0; i < length; ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return length;
}

}  // namespace zda
