#include <cstring>

#include "error/last_error.h"
#include "stream/item_records.h"
#include "tga/tga_format.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

// The level of the TGA file's top groups: the file name above them is at level 0.
constexpr int TGA_BASE_LEVEL = 1;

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

// The header, the level mark, and the parts that follow it in the image part.
Status ReadImagePart(AnalyzerContext& context, InputFile& file, int level, std::uint32_t& remaining,
                     TgaHeader& header) noexcept {
  using Step = Result<std::uint32_t> (*)(AnalyzerContext&, InputFile&, std::uint32_t&,
                                         const TgaHeader&) noexcept;
  if (const Result<std::uint32_t> read = ReadTgaHeader(context, file, level, remaining, header);
      !read.ok()) {
    return read.failure();
  }
  if (EmitLevelMark(*context.stream, level) <= 0) {
    return StreamFailure(context.stream->Code(), Reason{.id = ReasonId::STREAM_REFUSED_LEVEL_MARK,
                                                        .structure = tga_names::FILE_HEADER});
  }
  for (const Step step : {ReadImageId, SkipColorMap, MeasureImageData}) {
    if (const Result<std::uint32_t> part = step(context, file, remaining, header); !part.ok()) {
      return part.failure();
    }
  }
  return {};
}

}  // namespace

Failure LevelTooDeep(const char* structure, int level, int deepest) noexcept {
  return PluginFailure(
      PLUGIN_ERR_LEVEL,
      Reason{.id = ReasonId::LEVEL_TOO_DEEP, .structure = structure, .values = {level, deepest}});
}

// Items are written as the file is read; the first failing step ends the analysis.
Status AnalyzeTga(AnalyzerContext& context, InputFile& file, int level,
                  std::uint32_t remaining) noexcept {
  TgaHeader header{};
  if (const Status image = ReadImagePart(context, file, level, remaining, header); !image.ok()) {
    return image;
  }
  TgaFooterInfo footer{};
  footer.imageDataEnd = static_cast<std::uint32_t>(file.Tell());
  if (const Status ended = ReadTgaFooter(context, file, level, footer); !ended.ok()) return ended;
  // A file without a footer may go on after its image data; the footer step has left the
  // position where the image data ended.
  if (footer.footerOffset == 0 && context.fileSize > footer.imageDataEnd) {
    const Status trailing =
        SkipRegion(context, file, tga_names::UNKNOWN_DATA, context.fileSize - footer.imageDataEnd);
    if (!trailing.ok()) return trailing;
  }
  SummarizeTga(context.summary, header);
  return {};
}

bool ProbeTga(const ProbeInput& input) noexcept {
  return input.extension != nullptr && std::strcmp(input.extension, ".tga") == 0;
}

Status AnalyzeTgaFile(AnalyzerContext& context, InputFile& file, const ProbeInput&) noexcept {
  return AnalyzeTga(context, file, TGA_BASE_LEVEL, context.fileSize);
}

}  // namespace zda
