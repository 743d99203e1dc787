// The one record of an analysis: the stream it writes, the size of the file, and the report
// summary the analyser leaves for the text report. The driver, the analysers and their steps
// are its operations, so that each reaches the stream and the summary through it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "stream/input_file.h"
#include "stream/readers.h"
#include "stream/sf_stream.h"

namespace zda {

struct TgaHeader;
struct TgaFooterInfo;

// File types and compressions of the summary.
inline constexpr std::int32_t FILE_TYPE_TGA = 0;
inline constexpr std::int32_t FILE_TYPE_SUN_RASTER = 1;
inline constexpr std::int32_t COMPRESSION_NONE = 0;
inline constexpr std::int32_t COMPRESSION_RLE = 1;
inline constexpr std::int32_t COMPRESSION_UNKNOWN = 10;

struct ReportSummary {
  std::int32_t fileType;
  std::int32_t imageType;  // as a TGA image type code; 20 and 28 for 1-bit Sun rasters
  std::int32_t paletteEntries;
  std::int32_t pixelDepth;
  std::int32_t imageWidth;
  std::int32_t imageHeight;
  std::int32_t compression;
  std::uint32_t summaryValid;  // 1 when the fields describe the file just analysed
};

// Files of this size or more are refused: every offset of the block is 32 bits wide.
inline constexpr std::int64_t FILE_SIZE_LIMIT = std::int64_t{1} << 32;

// What a file's first four bytes say: no Sun raster, or one in the byte order its magic number
// is stored in.
enum class SunRasterMagic { NONE, BIG_ENDIAN_ORDER, LITTLE_ENDIAN_ORDER };
inline constexpr SunRasterMagic SUN_RASTER_NONE = SunRasterMagic::NONE;
inline constexpr SunRasterMagic SUN_RASTER_BIG_ENDIAN = SunRasterMagic::BIG_ENDIAN_ORDER;
inline constexpr SunRasterMagic SUN_RASTER_LITTLE_ENDIAN = SunRasterMagic::LITTLE_ENDIAN_ORDER;

class AnalyzerContext {
 public:
  SFStream* stream = nullptr;  // owned for the length of one analysis, null between analyses
  std::uint32_t fileSize = 0;
  ReportSummary summary{};

  // Success convention of the analysis: the driver, the analysers and the footer, developer and
  // extension steps (and the Describe* and Emit* helpers) return 1 on success and 0 on failure;
  // the header, identification, colour-map and image-data steps return the bytes they accounted
  // for, 0 when their part is absent, and -1 on failure. Every failure has its code recorded in
  // the last-error state by the time it is returned. Callers test `== 0` and `< 0`.
  //
  // Analysis driver. 1 when the data block was filled and handed over, 0 otherwise with the
  // reason in the last-error state.
  [[nodiscard]] int AnalyzeFile(const char* filePath, std::uint32_t* dataSizeOut,
                                HLOCAL* dataHandle, HLOCAL* reportHandle) noexcept;
  // SUN_RASTER_BIG_ENDIAN, SUN_RASTER_LITTLE_ENDIAN or SUN_RASTER_NONE; the file is left at its
  // first byte in every case.
  [[nodiscard]] SunRasterMagic DetectSunRaster(InputFile& file) noexcept;
  // Writes the report block behind reportHandle, or leaves the handle as it was.
  void BuildTextReport(HLOCAL* reportHandle, const char* fileName,
                       const ReportSummary* reportSummary) noexcept;
  // An item at level 14 for count bytes from the current position, then the position moves past
  // them. count on success; 0 for a count of 0 or when the item was not written; -1 when the
  // seek failed (code 5).
  [[nodiscard]] std::int64_t SkipRegion(InputFile& file, const char* name,
                                        std::uint32_t count) noexcept;

  // TGA analyser: 1 on success, 0 on failure.
  [[nodiscard]] int AnalyzeTga(InputFile& file, int level, std::uint32_t remaining) noexcept;
  // Steps: the bytes they accounted for, 0 when their part is absent, -1 on failure.
  [[nodiscard]] std::int64_t ReadTgaHeader(InputFile* file, int level, std::uint32_t* remaining,
                                           TgaHeader* header) noexcept;
  [[nodiscard]] int DescribeImageType(std::uint8_t imageType) noexcept;
  [[nodiscard]] int DescribeImageDescriptor(std::uint8_t descriptor) noexcept;
  [[nodiscard]] std::int64_t ReadImageId(InputFile* file, std::uint32_t* remaining,
                                         const TgaHeader* header, int shortReadCode) noexcept;
  [[nodiscard]] std::int64_t SkipColorMap(InputFile* file, std::uint32_t* remaining,
                                          const TgaHeader* header) noexcept;
  [[nodiscard]] std::int64_t MeasureImageData(InputFile* file, std::uint32_t* remaining,
                                              const TgaHeader* header) noexcept;
  [[nodiscard]] std::int64_t ScanRlePackets(InputFile* file, std::uint32_t* remaining,
                                            const TgaHeader* header) noexcept;
  // Footer, developer and extension steps: 1 on success, 0 on failure.
  [[nodiscard]] int ReadTgaFooter(InputFile* file, int level, TgaFooterInfo* info) noexcept;
  [[nodiscard]] int ReadDeveloperArea(InputFile* file, int level,
                                      const TgaFooterInfo* info) noexcept;
  [[nodiscard]] int ReadExtensionArea(InputFile* file, int level, TgaFooterInfo* info) noexcept;
  [[nodiscard]] int EmitTextField(InputFile& file, std::uint32_t length, const char* name,
                                  int shortReadCode) noexcept;
  [[nodiscard]] int EmitDateTimeStamp(InputFile& file, const char* name,
                                      int shortReadCode) noexcept;
  [[nodiscard]] int EmitJobTime(InputFile& file, const char* name, int shortReadCode) noexcept;

  // Sun raster analyser: 1 on success, 0 on failure.
  [[nodiscard]] int AnalyzeSunRaster(InputFile& file, std::uint32_t analysedFileSize,
                                     ByteOrder order) noexcept;
  [[nodiscard]] int DescribeRasterType(std::uint32_t rasterType) noexcept;
  [[nodiscard]] int DescribeRasterMapType(std::uint32_t mapType) noexcept;
};

// The one instance of the process.
extern AnalyzerContext analyzerContext;

// SUN_RASTER_BIG_ENDIAN or SUN_RASTER_LITTLE_ENDIAN when the four bytes are the Sun raster magic
// number 0x59A66A95 stored in that order, SUN_RASTER_NONE otherwise.
[[nodiscard]] SunRasterMagic ClassifySunRasterMagic(const std::uint8_t* first) noexcept;

// The file's size, or -1 when a seek fails; the position is the same afterwards.
[[nodiscard]] std::int64_t MeasureFileSize(InputFile& file) noexcept;
// The part of path after its last separator (platform::PATH_SEPARATOR), cut to fit out with its
// NUL; its length.
[[nodiscard]] std::size_t GetFileNamePart(const char* path, char* out,
                                          std::size_t outSize) noexcept;
// The text from the last '.' of text to its end, letters A to Z lower-cased, cut to fit out
// with its NUL; an empty text when there is no '.'. Its length.
[[nodiscard]] std::size_t GetLowerExtension(const char* text, char* out,
                                            std::size_t outSize) noexcept;

}  // namespace zda
