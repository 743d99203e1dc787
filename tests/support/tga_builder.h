// Byte builders for Truevision TGA files. Each structure of the format has a function that
// appends it to a byte vector, with every field spelled out; TgaBuilder lays a whole file out in
// TGA order and tells where each part landed, so that offsets in the directory, the extension
// area and the footer can point at parts written earlier. Nothing is derived behind the
// caller's back: a header says what its fields say, so malformed files are as easy to make as
// sound ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace zda::test {

inline constexpr std::uint32_t TGA_HEADER_BYTES = 18;
inline constexpr std::uint32_t TGA_EXTENSION_AREA_BYTES = 495;
inline constexpr std::uint32_t TGA_FOOTER_BYTES = 26;
inline constexpr std::uint32_t TGA_DEVELOPER_ENTRY_BYTES = 10;

// The 18-byte file header, field by field; 16-bit fields are stored little-endian.
struct TgaHeaderFields {
  std::uint8_t idLength = 0;           // bytes of the identification field after the header
  std::uint8_t colorMapType = 0;       // 0 no colour map, 1 a colour map follows
  std::uint8_t imageType = 2;          // 1-3 uncompressed, 9-11 run-length, 0 no image
  std::uint16_t firstEntryIndex = 0;   // index of the first colour map entry
  std::uint16_t colorMapLength = 0;    // colour map entries (32768 and above read as negative)
  std::uint8_t colorMapEntrySize = 0;  // bits per colour map entry
  std::uint16_t xOrigin = 0;           // horizontal screen position of the image's corner
  std::uint16_t yOrigin = 0;           // vertical screen position of the image's corner
  std::uint16_t width = 0;             // pixels per row
  std::uint16_t height = 0;            // rows
  std::uint8_t pixelDepth = 24;        // bits per pixel (an index size for colour-mapped images)
  std::uint8_t imageDescriptor = 0;    // bits 0-3 attribute bits, 5 top origin, 6-7 interleaving
};

void PutTgaHeader(Bytes& out, const TgaHeaderFields& header);

// Run-length packets. A run packet repeats one pixel value; a raw packet carries its values.
// pixels is 1 to 128; the bytes are written as given, so a short packet is easy to make.
void PutRunPacket(Bytes& out, unsigned pixels, const Bytes& pixelValue);
void PutRawPacket(Bytes& out, unsigned pixels, const Bytes& pixelValues);

// One 10-byte developer directory entry.
struct TgaDeveloperEntryFields {
  std::uint16_t tag = 0;          // the application's own tag
  std::uint32_t fieldOffset = 0;  // file offset of the field
  std::uint32_t fieldSize = 0;    // bytes of the field
};

// The tag count (16-bit), then the entries. The count is the number of entries, or tagCount,
// which may claim more entries than follow.
void PutTgaDeveloperDirectory(Bytes& out, const std::vector<TgaDeveloperEntryFields>& entries);
void PutTgaDeveloperDirectory(Bytes& out, const std::vector<TgaDeveloperEntryFields>& entries,
                              std::uint16_t tagCount);

// The 495-byte extension area. Texts are NUL-padded to their field's size (longer ones cut);
// they may hold any bytes, NULs included.
struct TgaExtensionFields {
  std::uint16_t extensionSize = 495;             // as stated by the file; not checked
  std::string authorName;                        // 41 bytes
  std::string authorComments;                    // 324 bytes
  std::array<std::uint16_t, 6> dateTimeStamp{};  // month, day, year, hour, minute, second
  std::string jobName;                           // 41 bytes
  std::array<std::uint16_t, 3> jobTime{};        // hours, minutes, seconds
  std::string softwareId;                        // 41 bytes
  std::uint16_t softwareVersionNumber = 0;       // version times 100
  std::uint8_t softwareVersionLetter = 0;        // a letter, or 0 for none
  std::array<std::uint8_t, 4> keyColor{};        // A, R, G, B in file order
  std::uint16_t pixelAspectX = 0;                // pixel aspect ratio numerator
  std::uint16_t pixelAspectY = 0;                // and denominator
  std::uint16_t gammaNumerator = 0;              // gamma value numerator
  std::uint16_t gammaDenominator = 0;            // and denominator
  std::uint32_t colorCorrectionOffset = 0;       // file offset of the 2048-byte table, 0 none
  std::uint32_t postageStampOffset = 0;          // file offset of the postage stamp, 0 none
  std::uint32_t scanLineOffset = 0;              // file offset of the scan line table, 0 none
  std::uint8_t attributesType = 0;               // alpha channel kind
};

void PutTgaExtensionArea(Bytes& out, const TgaExtensionFields& area);

// 18 signature bytes: "TRUEVISION-XFILE", '.', NUL.
std::string TgaSignature();

// The 26-byte footer: extension area offset, developer directory offset (both 32-bit, 0 for
// none) and the signature, NUL-padded or cut to 18 bytes.
void PutTgaFooter(Bytes& out, std::uint32_t extensionAreaOffset,
                  std::uint32_t developerDirectoryOffset,
                  const std::string& signature = TgaSignature());

// A whole file, appended part by part in the order the caller gives. Each Append returns the
// offset at which its bytes start.
class TgaBuilder {
 public:
  explicit TgaBuilder(const TgaHeaderFields& header);

  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  const Bytes& bytes() const { return bytes_; }

  std::uint32_t Append(const Bytes& bytes);
  std::uint32_t AppendFill(std::size_t count, std::uint8_t value = 0);
  std::uint32_t AppendDeveloperDirectory(const std::vector<TgaDeveloperEntryFields>& entries);
  std::uint32_t AppendExtensionArea(const TgaExtensionFields& area);
  std::uint32_t AppendFooter(std::uint32_t extensionAreaOffset,
                             std::uint32_t developerDirectoryOffset,
                             const std::string& signature = TgaSignature());

 private:
  Bytes bytes_;
};

// Headers of the common kinds: uncompressed (type 2) or run-length (type 10) true colour.
TgaHeaderFields TrueColorHeader(std::uint16_t width, std::uint16_t height,
                                std::uint8_t pixelDepth = 24);
TgaHeaderFields RleTrueColorHeader(std::uint16_t width, std::uint16_t height,
                                   std::uint8_t pixelDepth = 24);

// A 2 x 1 grey image: 18 header bytes and 2 bytes of image data, ending at SMALL_IMAGE_END; the
// start of the footer, developer and extension area tests.
inline constexpr std::uint32_t SMALL_IMAGE_END = 20;
TgaBuilder SmallGreyImage();

// The bytes of uncompressed image data the header announces (rows rounded up to whole bytes,
// 15-bit pixels in two bytes), filled with a pattern.
Bytes UncompressedPixels(const TgaHeaderFields& header);

// Whole 2 x 2 24-bit files for the tests of --check: a sound TGA 2.0 file (ok), the same with
// Image Type 7 (warn), and one whose image data is cut short (fail).
Bytes SoundTga();
Bytes OddTga();
Bytes ShortTga();

}  // namespace zda::test
