#include "tga_look.h"

#include <array>
#include <cstring>

#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

constexpr std::uint64_t HEADER_BYTES = TGA_HEADER_SIZE;
constexpr std::uint64_t FOOTER_BYTES = TGA_FOOTER_SIZE;
// A hint is a guess, made on more of the signature than the plug-in decides on: its word,
// "TRUEVISION-XFILE", without the full stop and NUL that follow it.
constexpr std::size_t SIGNATURE_WORD = sizeof TGA_SIGNATURE - 2;

std::uint32_t Word(const std::array<std::uint8_t, HEADER_BYTES>& header, std::size_t at) {
  return header[at] | static_cast<std::uint32_t>(header[at + 1]) << 8;
}

bool OneOf(std::uint32_t value, std::initializer_list<std::uint32_t> set) {
  for (const std::uint32_t member : set) {
    if (value == member) return true;
  }
  return false;
}

// The header of an image the usual writers make: a defined type with a depth that goes with it,
// a colour map where the type needs one, and an image whose parts fit the file.
bool PlausibleHeader(const std::array<std::uint8_t, HEADER_BYTES>& header, std::uint64_t fileSize) {
  const std::uint32_t idLength = header[0];
  const std::uint32_t colorMapType = header[1];
  const std::uint32_t imageType = header[2];
  const std::uint32_t mapLength = Word(header, TGA_COLOR_MAP_LENGTH_AT);
  const std::uint32_t entrySize = header[7];
  const std::uint32_t width = Word(header, 12);
  const std::uint32_t height = Word(header, 14);
  const std::uint32_t depth = header[16];
  const std::uint32_t interleaving = header[17] >> TGA_DESCRIPTOR_INTERLEAVE_SHIFT;
  const bool mapped = imageType == 1 || imageType == 9;
  if (!OneOf(imageType, {1, 2, 3, 9, 10, 11}) || colorMapType > 1 || interleaving == 3) {
    return false;
  }
  if (mapped && (colorMapType != 1 || !OneOf(depth, {8, 16}))) return false;
  if (!mapped && !OneOf(depth, {8, 15, 16, 24, 32})) return false;
  if (colorMapType == 1 && (mapLength == 0 || !OneOf(entrySize, {15, 16, 24, 32}))) return false;
  if (width == 0 || height == 0) return false;
  const std::uint64_t mapBytes = colorMapType == 1 ? (entrySize + 7) / 8 * mapLength : 0;
  const std::uint64_t before = HEADER_BYTES + idLength + mapBytes;
  if ((imageType & TGA_TYPE_RLE_BIT) != 0) return before < fileSize;
  const std::uint64_t pixels = std::uint64_t{width} * height * ((depth + 7) / 8);
  return before + pixels <= fileSize;
}

}  // namespace

std::optional<TgaLook> LookAsTga(FileBytes& file) {
  std::array<std::uint8_t, HEADER_BYTES> header{};
  if (file.ReadAt(0, header) != header.size()) return std::nullopt;
  const std::optional<std::uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  const std::uint64_t fileSize = *size;
  TgaLook look;
  if (fileSize >= HEADER_BYTES + FOOTER_BYTES) {
    std::array<std::uint8_t, SIGNATURE_WORD> signature{};
    look.footer = file.ReadAt(fileSize - FOOTER_BYTES + TGA_FOOTER_SIGNATURE_AT, signature) ==
                      signature.size() &&
                  std::memcmp(signature.data(), TGA_SIGNATURE, signature.size()) == 0;
  }
  if (!look.footer && !PlausibleHeader(header, fileSize)) return std::nullopt;
  look.imageType = header[2];
  look.width = Word(header, 12);
  look.height = Word(header, 14);
  look.pixelDepth = header[16];
  return look;
}

}  // namespace zda::dump
