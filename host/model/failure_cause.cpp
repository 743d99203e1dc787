#include "failure_cause.h"

#include <array>
#include <cstring>

#include "examine.h"
#include "picture.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"
#include "tga_packets.h"

namespace zda::dump {

namespace {

bool English(const FileResult& result) {
  return result.language == LANGUAGE_ENGLISH;
}

// "76,800", as the plug-in's reasons write counts.
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string Percent(std::uint64_t part, std::uint64_t whole) {
  return std::to_string(whole == 0 ? 0 : part * 100 / whole) + " %";
}

std::string TruncatedBytes(const FileResult& result, std::uint64_t have, std::uint64_t need) {
  if (English(result)) {
    return "truncated: " + Grouped(have) + " of the " + Grouped(need) + " bytes needed (" +
           Percent(have, need) + ") are in the file";
  }
  return "ファイルが途中で切れています (truncated): 必要な " + Grouped(need) + " バイトのうち " +
         Grouped(have) + " バイト (" + Percent(have, need) + ") しかありません";
}

// Where the structures that follow the image data begin in a file that ends in a TGA 2.0 footer:
// the footer, or the first area it points at past the data. Nothing without a footer.
struct AfterData {
  std::uint64_t offset = 0;
  bool footer = true;  // the footer itself, not one of its areas
};

std::uint32_t Long(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::optional<AfterData> StructuresAfter(const FileResult& result, std::uint64_t dataOffset) {
  const std::uint64_t size = result.fileSize.value_or(0);
  if (size < TGA_FOOTER_SIZE || size - TGA_FOOTER_SIZE < dataOffset) return std::nullopt;
  std::array<std::uint8_t, TGA_FOOTER_SIZE> footer{};
  if (result.bytes->ReadAt(size - TGA_FOOTER_SIZE, footer) != footer.size()) return std::nullopt;
  if (std::memcmp(footer.data() + TGA_FOOTER_SIGNATURE_AT, TGA_SIGNATURE, TGA_SIGNATURE_SIZE) !=
      0) {
    return std::nullopt;
  }
  AfterData after{size - TGA_FOOTER_SIZE, true};
  for (const std::uint32_t area :
       {Long(footer.data()), Long(footer.data() + TGA_FOOTER_DEVELOPER_OFFSET_AT)}) {
    if (area > dataOffset && area < after.offset) after = {area, false};
  }
  return after;
}

// A run-length TGA file whose packets ran on past the image data: into the footer's structures
// when the file has them (Width or Height written too large), else to the end of the file (cut
// short).
std::string TgaRunLengthCause(const FileResult& result, const picture::PictureHeader& header) {
  const std::optional<std::uint64_t> pixelBytes = TgaPixelBytes(header.tga.pixelDepth);
  const std::uint64_t dataOffset = header.tga.imageDataOffset;
  const std::uint64_t size = result.fileSize.value_or(0);
  if (!pixelBytes || header.width == 0 || header.height == 0 || dataOffset >= size) return {};
  const std::optional<AfterData> after = StructuresAfter(result, dataOffset);
  const std::uint64_t end = after ? after->offset : size;
  const std::uint64_t image = std::uint64_t{header.width} * header.height;
  const std::uint64_t pixels =
      WalkTgaPackets(*result.bytes, dataOffset, end - dataOffset, header.width, image, *pixelBytes)
          .wholePixels;
  if (pixels >= image) return {};
  const std::string shape = Grouped(header.width) + " x " + Grouped(header.height);
  const std::string ofImage = shape + " = " + Grouped(image);
  if (!after) {
    return English(result) ? "truncated: the packets in the file hold " + Grouped(pixels) +
                                 " of the " + ofImage + " pixels (" + Percent(pixels, image) + ")"
                           : "ファイルが途中で切れています (truncated): ファイル内のパケットは " +
                                 ofImage + " ピクセルのうち " + Grouped(pixels) + " ピクセル (" +
                                 Percent(pixels, image) + ") を含みます";
  }
  const bool english = English(result);
  const std::string upTo = english ? (after->footer ? "the TGA 2.0 footer" : "the footer's areas")
                                   : (after->footer ? "TGA 2.0 フッター" : "フッターが指す領域");
  if (pixels % header.height == 0 && pixels > 0) {
    const std::string held = Grouped(pixels / header.height) + " x " + Grouped(header.height);
    return english ? "the packets up to " + upTo + " hold " + Grouped(pixels) +
                         " pixels = " + held + ", not the " + shape + " the header gives"
                   : upTo + "までのパケットは " + Grouped(pixels) + " ピクセル = " + held +
                         " で、ヘッダーの " + shape + " ではありません";
  }
  return english ? "the packets up to " + upTo + " hold " + Grouped(pixels) + " of the " + ofImage +
                       " pixels"
                 : upTo + "までのパケットは " + ofImage + " ピクセルのうち " + Grouped(pixels) +
                       " ピクセルを含みます";
}

// The Length an uncompressed Sun raster's Width, Height and Depth give (rows padded to 16 bits),
// beside the one its header holds, when the image data was taken at that Length.
std::string SunLengthCause(const FileResult& result, const picture::PictureHeader& header,
                           const Reason& reason) {
  const picture::SunPictureFields& sun = header.sun;
  const bool uncompressed =
      sun.type == RT_OLD || sun.type == RT_STANDARD || sun.type == RT_FORMAT_RGB;
  if (!uncompressed || reason.structure == nullptr ||
      std::strcmp(reason.structure, IMAGE_DATA_NAME) != 0 || reason.offset != sun.imageDataOffset) {
    return {};
  }
  const std::uint64_t row = (std::uint64_t{header.width} * sun.depth + 15) / 16 * 2;
  const std::uint64_t implied = row * header.height;
  if (implied == reason.size) return {};
  const std::string sides =
      Grouped(header.width) + " x " + Grouped(header.height) + " x " + Grouped(sun.depth);
  std::string cause = English(result) ? "Width x Height x Depth (" + sides +
                                            " bits, rows rounded up to 16 bits) give a Length of " +
                                            Grouped(implied) + ", not " + Grouped(reason.size)
                                      : "Width x Height x Depth (" + sides +
                                            " ビット、行は 16 ビット単位) から求まる Length は " +
                                            Grouped(implied) + " で、" + Grouped(reason.size) +
                                            " ではありません";
  const std::uint64_t have =
      result.fileSize.value_or(0) - std::min(result.fileSize.value_or(0), reason.offset);
  if (implied > have) {
    cause += (English(result) ? "; " : "。") + TruncatedBytes(result, have, implied);
  }
  return cause;
}

// Image data that needs more bytes than the file holds after its start. The image data is what a
// file cut at its end loses; a structure before it that runs past the end (an Image ID of 255
// bytes in a file of 19) is more likely a field written wrong.
std::string CutAtItsEnd(const FileResult& result, const Reason& reason) {
  const bool imageData = reason.structure != nullptr &&
                         (std::strcmp(reason.structure, tga_names::IMAGE_DATA_RAW) == 0 ||
                          std::strcmp(reason.structure, IMAGE_DATA_NAME) == 0);
  const std::uint64_t size = result.fileSize.value_or(0);
  if (!imageData || reason.offset > size || reason.size <= size - reason.offset) return {};
  return TruncatedBytes(result, size - reason.offset, reason.size);
}

}  // namespace

std::optional<ByteRange> WalkedBeforeFailure(const FileResult& result) {
  if (!result.diagnosis || !result.fileSize) return std::nullopt;
  const Reason& reason = result.diagnosis->failure.reason;
  const std::optional<picture::PictureHeader> header = PictureHeaderOf(result);
  if (!header || reason.structure == nullptr) return std::nullopt;
  const bool tga = header->format == picture::PictureFormat::Tga;
  const bool runLength =
      tga ? (header->tga.imageType & TGA_TYPE_RLE_BIT) != 0 : header->sun.type == RT_BYTE_ENCODED;
  const char* dataName = tga ? tga_names::IMAGE_DATA_RLE : IMAGE_DATA_NAME;
  const std::uint64_t dataOffset = tga ? header->tga.imageDataOffset : header->sun.imageDataOffset;
  if (!runLength || std::strcmp(reason.structure, dataName) != 0 || reason.offset <= dataOffset ||
      reason.offset > *result.fileSize) {
    return std::nullopt;
  }
  return ByteRange{dataOffset, reason.offset - dataOffset};
}

std::string FailureCause(const FileResult& result) {
  if (!result.diagnosis || !result.fileSize || !result.bytes) return {};
  const Reason& reason = result.diagnosis->failure.reason;
  const std::optional<picture::PictureHeader> header = PictureHeaderOf(result);
  const bool runLengthTga = header && header->format == picture::PictureFormat::Tga &&
                            (header->tga.imageType & TGA_TYPE_RLE_BIT) != 0;
  if (runLengthTga &&
      (reason.id == ReasonId::RLE_PACKET_PAST_END || reason.id == ReasonId::RLE_ENDS_EARLY)) {
    return TgaRunLengthCause(result, *header);
  }
  if (reason.id != ReasonId::LARGER_THAN_FILE) return {};
  if (header && header->format == picture::PictureFormat::SunRaster) {
    const std::string cause = SunLengthCause(result, *header, reason);
    if (!cause.empty()) return cause;
  }
  if (header && header->format == picture::PictureFormat::Tga &&
      StructuresAfter(result, header->tga.imageDataOffset)) {
    return {};  // a file that ends in its footer was not cut at its end
  }
  return CutAtItsEnd(result, reason);
}

}  // namespace zda::dump
