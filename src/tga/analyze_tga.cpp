#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "tga/tga_layout.h"

namespace zda {
namespace {

// The compression that the image type's bits announce: bit 3 alone marks run-length data, any
// of bits 4 to 7 a compression the report cannot name.
std::int32_t CompressionOf(std::uint8_t imageType) noexcept {
  if ((imageType & TGA_TYPE_UNKNOWN_BITS) != 0) return COMPRESSION_UNKNOWN;
  if ((imageType & TGA_TYPE_RLE_BIT) != 0) return COMPRESSION_RLE;
  return COMPRESSION_NONE;
}

void SummarizeTga(ReportSummary& summary, const TgaHeader& header) noexcept {
  summary.fileType = FILE_TYPE_TGA;
  summary.imageType = header.imageType;
  summary.paletteEntries = header.colorMapLength;
  summary.pixelDepth = header.pixelDepth;
  summary.imageWidth = header.width;
  summary.imageHeight = header.height;
  summary.compression = CompressionOf(header.imageType);
  summary.summaryValid = 1;
}

}  // namespace

// Header, identification field, colour map, image data, then the footer with the areas it points
// to. Items are written as the file is read; the first failing step ends the analysis.
int AnalyzerContext::AnalyzeTga(InputFile& file, int level, std::uint32_t remaining) noexcept {
  TgaHeader header{};
  // The steps that measure a part answer -1 on failure, the others 0; the records answer > 0.
  if (ReadTgaHeader(&file, level, &remaining, &header) < 0) return 0;
  if (EmitLevelMark(*stream, level) < 0) return 0;
  if (ReadImageId(&file, &remaining, &header, PLUGIN_ERR_TGA_HEADER) < 0) return 0;
  if (SkipColorMap(&file, &remaining, &header) < 0) return 0;
  if (MeasureImageData(&file, &remaining, &header) < 0) return 0;

  TgaFooterInfo footer{};
  footer.imageDataEnd = static_cast<std::uint32_t>(file.Tell());
  if (ReadTgaFooter(&file, level, &footer) == 0) return 0;
  // A file without a footer may go on after its image data; the footer step has left the
  // position where the image data ended.
  if (footer.footerOffset == 0 && fileSize > footer.imageDataEnd) {
    const std::uint32_t trailing = fileSize - footer.imageDataEnd;
    if (SkipRegion(file, tga_names::UNKNOWN_DATA, trailing) != trailing) return 0;
  }
  SummarizeTga(summary, header);
  return 1;
}

}  // namespace zda
