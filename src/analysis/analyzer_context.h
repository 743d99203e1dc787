// The one record of an analysis: the stream it writes, the size of the file, and the report
// summary the analyser leaves for the text report. The driver, the analysers and their steps
// are its operations, so that each reaches the stream and the summary through it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "stream/input_file.h"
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

// DetectSunRaster's answers.
inline constexpr int SUN_RASTER_NONE = 0;
inline constexpr int SUN_RASTER_BIG_ENDIAN = 1;
inline constexpr int SUN_RASTER_LITTLE_ENDIAN = 2;

class AnalyzerContext {
 public:
  SFStream* stream = nullptr;  // owned for the length of one analysis, null between analyses
  std::uint32_t fileSize = 0;
  ReportSummary summary{};

  // Analysis driver. 1 when the data block was filled and handed over, 0 otherwise with the
  // reason in the last-error state.
  int AnalyzeFile(const char* filePath, std::uint32_t* dataSizeOut, HLOCAL* dataHandle,
                  HLOCAL* reportHandle) noexcept;
  // SUN_RASTER_BIG_ENDIAN, SUN_RASTER_LITTLE_ENDIAN or SUN_RASTER_NONE; the file is left at its
  // first byte in every case.
  int DetectSunRaster(InputFile& file) noexcept;
  // Writes the report block behind reportHandle, or leaves the handle as it was.
  void BuildTextReport(HLOCAL* reportHandle, const char* fileName,
                       const ReportSummary* reportSummary) noexcept;
  // An item at level 14 for count bytes from the current position, then the position moves past
  // them. count on success; 0 for a count of 0 or when the item was not written; -1 when the
  // seek failed (code 5).
  std::int64_t SkipRegion(InputFile& file, const char* name, std::uint32_t count) noexcept;

  // TGA analyser: 1 on success, 0 on failure.
  int AnalyzeTga(InputFile& file, int level, std::uint32_t remaining) noexcept;
  // Steps: the bytes they accounted for, 0 when their part is absent, -1 on failure.
  std::int64_t ReadTgaHeader(InputFile* file, int level, std::uint32_t* remaining,
                             TgaHeader* header) noexcept;
  int DescribeImageType(std::uint8_t imageType) noexcept;
  int DescribeImageDescriptor(std::uint8_t descriptor) noexcept;
  std::int64_t ReadImageId(InputFile* file, std::uint32_t* remaining, const TgaHeader* header,
                           int shortReadCode) noexcept;
  std::int64_t SkipColorMap(InputFile* file, std::uint32_t* remaining,
                            const TgaHeader* header) noexcept;
  std::int64_t MeasureImageData(InputFile* file, std::uint32_t* remaining,
                                const TgaHeader* header) noexcept;
  std::int64_t ScanRlePackets(InputFile* file, std::uint32_t* remaining,
                              const TgaHeader* header) noexcept;
  // Footer, developer and extension steps: 1 on success, 0 on failure.
  int ReadTgaFooter(InputFile* file, int level, TgaFooterInfo* info) noexcept;
  int ReadDeveloperArea(InputFile* file, int level, const TgaFooterInfo* info) noexcept;
  int ReadExtensionArea(InputFile* file, int level, TgaFooterInfo* info) noexcept;
  int EmitTextField(InputFile& file, std::uint32_t length, const char* name,
                    int shortReadCode) noexcept;
  int EmitDateTimeStamp(InputFile& file, const char* name, int shortReadCode) noexcept;
  int EmitJobTime(InputFile& file, const char* name, int shortReadCode) noexcept;

  // Sun raster analyser: 1 on success, 0 on failure.
  int AnalyzeSunRaster(InputFile& file, std::uint32_t analysedFileSize, int bigEndian) noexcept;
  int DescribeRasterType(std::uint32_t rasterType) noexcept;
  int DescribeRasterMapType(std::uint32_t mapType) noexcept;
};

// The one instance of the process.
extern AnalyzerContext analyzerContext;

// SUN_RASTER_BIG_ENDIAN or SUN_RASTER_LITTLE_ENDIAN when the four bytes are the Sun raster magic
// number 0x59A66A95 stored in that order, SUN_RASTER_NONE otherwise.
int ClassifySunRasterMagic(const std::uint8_t* first) noexcept;

// The file's size, or -1 when a seek fails; the position is the same afterwards.
std::int64_t MeasureFileSize(InputFile& file) noexcept;
// The part of path after its last separator (platform::PATH_SEPARATOR), cut to fit out with its
// NUL; its length.
std::size_t GetFileNamePart(const char* path, char* out, std::size_t outSize) noexcept;
// The text from the last '.' of text to its end, letters A to Z lower-cased, cut to fit out
// with its NUL; an empty text when there is no '.'. Its length.
std::size_t GetLowerExtension(const char* text, char* out, std::size_t outSize) noexcept;

}  // namespace zda
