/*
 * Serialises TGA structures field by field into a byte vector and assembles them into whole files.
 * The Put functions append at the end of the vector they are given, and TgaBuilder wraps them
 * around one vector of its own, starting with the header. Its Append methods return start offsets,
 * which callers pass on to later parts such as the footer. The ready-made images at the end are
 * built from these same pieces.
 */
#include "support/tga_builder.h"

namespace zda::test {
namespace {

// Writes exactly size bytes whatever the text's length, so the fields after it keep their offsets.
// "Author" in a 41-byte field gives 6 characters and 35 NULs, and a text of 41 or more leaves no
// terminating NUL.
void PutTextField(Bytes& out, const std::string& text, std::size_t size) {
  const std::size_t kept = text.size() < size ? text.size() : size;
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept));
  PutFill(out, size - kept);
}

// The count is stored minus one in the low seven bits: 1 pixel gives 0 and 128 gives 127. Values
// outside 1 to 128 wrap, so 129 gives 0 again.
std::uint8_t PacketCount(unsigned pixels) {
  return static_cast<std::uint8_t>((pixels - 1) & 0x7F);
}

}  // namespace

void PutTgaHeader(Bytes& out, const TgaHeaderFields& header) {
  out.push_back(header.idLength);
  out.push_back(header.colorMapType);
  out.push_back(header.imageType);
  PutU16LE(out, header.firstEntryIndex);
  PutU16LE(out, header.colorMapLength);
  out.push_back(header.colorMapEntrySize);
  PutU16LE(out, header.xOrigin);
  PutU16LE(out, header.yOrigin);
  PutU16LE(out, header.width);
  PutU16LE(out, header.height);
  out.push_back(header.pixelDepth);
  out.push_back(header.imageDescriptor);
}

void PutRunPacket(Bytes& out, unsigned pixels, const Bytes& pixelValue) {
  // The top bit marks a run packet: 3 pixels give 0x82, while a raw packet of 3 starts with 0x02.
  out.push_back(static_cast<std::uint8_t>(0x80 | PacketCount(pixels)));
  out.insert(out.end(), pixelValue.begin(), pixelValue.end());
}

void PutRawPacket(Bytes& out, unsigned pixels, const Bytes& pixelValues) {
  out.push_back(PacketCount(pixels));
  out.insert(out.end(), pixelValues.begin(), pixelValues.end());
}

void PutTgaDeveloperDirectory(Bytes& out, const std::vector<TgaDeveloperEntryFields>& entries) {
  PutTgaDeveloperDirectory(out, entries, static_cast<std::uint16_t>(entries.size()));
}

// tagCount is written as given and never compared with entries, which is what lets a directory
// claim more than it holds.
void PutTgaDeveloperDirectory(Bytes& out, const std::vector<TgaDeveloperEntryFields>& entries,
                              std::uint16_t tagCount) {
  PutU16LE(out, tagCount);
  for (const TgaDeveloperEntryFields& entry : entries) {
    PutU16LE(out, entry.tag);
    PutU32LE(out, entry.fieldOffset);
    PutU32LE(out, entry.fieldSize);
  }
}

// The order and widths of these writes are the layout itself. They add up to 495 bytes, the same
// as TGA_EXTENSION_AREA_BYTES, which callers use to place tables behind the area, so a change here
// must keep the two equal. extensionSize is only a stored number and does not alter how much is
// written.
void PutTgaExtensionArea(Bytes& out, const TgaExtensionFields& area) {
  PutU16LE(out, area.extensionSize);
  PutTextField(out, area.authorName, 41);
  PutTextField(out, area.authorComments, 324);
  for (std::uint16_t number : area.dateTimeStamp) PutU16LE(out, number);
  PutTextField(out, area.jobName, 41);
  for (std::uint16_t number : area.jobTime) PutU16LE(out, number);
  PutTextField(out, area.softwareId, 41);
  PutU16LE(out, area.softwareVersionNumber);
  out.push_back(area.softwareVersionLetter);
  out.insert(out.end(), area.keyColor.begin(), area.keyColor.end());
  PutU16LE(out, area.pixelAspectX);
  PutU16LE(out, area.pixelAspectY);
  PutU16LE(out, area.gammaNumerator);
  PutU16LE(out, area.gammaDenominator);
  PutU32LE(out, area.colorCorrectionOffset);
  PutU32LE(out, area.postageStampOffset);
  PutU32LE(out, area.scanLineOffset);
  out.push_back(area.attributesType);
}

std::string TgaSignature() {
  // The explicit length keeps the final NUL; building the string from the literal alone would stop
  // at 17 characters.
  return std::string("TRUEVISION-XFILE.\0", 18);
}

void PutTgaFooter(Bytes& out, std::uint32_t extensionAreaOffset,
                  std::uint32_t developerDirectoryOffset, const std::string& signature) {
  PutU32LE(out, extensionAreaOffset);
  PutU32LE(out, developerDirectoryOffset);
  PutTextField(out, signature, 18);
}

TgaBuilder::TgaBuilder(const TgaHeaderFields& header) {
  PutTgaHeader(bytes_, header);
}

std::uint32_t TgaBuilder::Append(const Bytes& bytes) {
  // The offset is taken before the bytes go in, so it names the first byte of the part, not the
  // end of the file.
  const std::uint32_t at = Size();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return at;
}

std::uint32_t TgaBuilder::AppendFill(std::size_t count, std::uint8_t value) {
  const std::uint32_t at = Size();
  PutFill(bytes_, count, value);
  return at;
}

std::uint32_t TgaBuilder::AppendDeveloperDirectory(
    const std::vector<TgaDeveloperEntryFields>& entries) {
  const std::uint32_t at = Size();
  PutTgaDeveloperDirectory(bytes_, entries);
  return at;
}

std::uint32_t TgaBuilder::AppendExtensionArea(const TgaExtensionFields& area) {
  const std::uint32_t at = Size();
  PutTgaExtensionArea(bytes_, area);
  return at;
}

std::uint32_t TgaBuilder::AppendFooter(std::uint32_t extensionAreaOffset,
                                       std::uint32_t developerDirectoryOffset,
                                       const std::string& signature) {
  const std::uint32_t at = Size();
  PutTgaFooter(bytes_, extensionAreaOffset, developerDirectoryOffset, signature);
  return at;
}

TgaBuilder SmallGreyImage() {
  TgaHeaderFields header = TrueColorHeader(2, 1, 8);
  // Type 3 is uncompressed grey, so at 8 bits each of the two pixels is one byte.
  header.imageType = 3;
  TgaBuilder tga(header);
  tga.Append({0x10, 0x20});
  return tga;
}

TgaHeaderFields TrueColorHeader(std::uint16_t width, std::uint16_t height,
                                std::uint8_t pixelDepth) {
  TgaHeaderFields header;
  header.imageType = 2;
  header.width = width;
  header.height = height;
  header.pixelDepth = pixelDepth;
  return header;
}

TgaHeaderFields RleTrueColorHeader(std::uint16_t width, std::uint16_t height,
                                   std::uint8_t pixelDepth) {
  TgaHeaderFields header = TrueColorHeader(width, height, pixelDepth);
  header.imageType = 10;
  return header;
}

Bytes UncompressedPixels(const TgaHeaderFields& header) {
  // Rounding 15-bit rows up from bits would come out short: 8 pixels would give 15 bytes where two
  // bytes per pixel need 16. Other depths round up, so 10 pixels of 1 bit take 2 bytes.
  const std::size_t rowBytes = header.pixelDepth == 15
                                   ? std::size_t{header.width} * 2
                                   : (std::size_t{header.width} * header.pixelDepth + 7) / 8;
  Bytes pixels(rowBytes * header.height);
  // The cast keeps the value modulo 256. As 7 is odd, the pattern repeats only after 256 bytes,
  // which makes shifted data noticeable.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

Bytes SoundTga() {
  TgaBuilder tga(TrueColorHeader(2, 2, 24));
  tga.Append(UncompressedPixels(TrueColorHeader(2, 2, 24)));
  tga.AppendFooter(0, 0);
  return tga.bytes();
}

Bytes OddTga() {
  TgaHeaderFields header = TrueColorHeader(2, 2, 24);
  // UncompressedPixels ignores the image type, so the data has the same 12 bytes as in SoundTga.
  header.imageType = 7;
  TgaBuilder tga(header);
  tga.Append(UncompressedPixels(header));
  tga.AppendFooter(0, 0);
  return tga.bytes();
}

Bytes ShortTga() {
  TgaBuilder tga(TrueColorHeader(2, 2, 24));
  // One pixel of the four announced: 3 bytes where the header calls for 12, and no footer.
  tga.Append({1, 2, 3});
  return tga.bytes();
}

}  // namespace zda::test
