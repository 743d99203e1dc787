// The steps of the TGA analyser, in the order the sequence runs them. Each writes its items into
// the context's stream as it reads the file and fails with the failure that stopped it; the
// remaining byte count, the bytes of the file not yet accounted for, travels by reference through
// the steps of the image part. Items written before a failure stay in the stream.
#pragma once

#include <cstdint>

#include "analysis/analyzer_context.h"
#include "analysis/field_cursor.h"
#include "error/failure.h"
#include "stream/input_file.h"
#include "tga/tga_layout.h"

namespace zda {

// Header, identification field, colour map, image data, then the footer with the areas it points
// to, trailing bytes, and the report summary. remaining is the file size.
[[nodiscard]] Status AnalyzeTga(AnalyzerContext& context, InputFile& file, int level,
                                std::uint32_t remaining) noexcept;

// The steps of the image part: the bytes each accounted for, 0 when its part is absent.
[[nodiscard]] Result<std::uint32_t> ReadTgaHeader(AnalyzerContext& context, InputFile& file,
                                                  int level, std::uint32_t& remaining,
                                                  TgaHeader& header) noexcept;
[[nodiscard]] Result<std::uint32_t> ReadImageId(AnalyzerContext& context, InputFile& file,
                                                std::uint32_t& remaining,
                                                const TgaHeader& header) noexcept;
[[nodiscard]] Result<std::uint32_t> SkipColorMap(AnalyzerContext& context, InputFile& file,
                                                 std::uint32_t& remaining,
                                                 const TgaHeader& header) noexcept;
[[nodiscard]] Result<std::uint32_t> MeasureImageData(AnalyzerContext& context, InputFile& file,
                                                     std::uint32_t& remaining,
                                                     const TgaHeader& header) noexcept;
// The run-length data from the current position, packet by packet until the rows are complete.
[[nodiscard]] Result<std::uint32_t> ScanRlePackets(AnalyzerContext& context, InputFile& file,
                                                   std::uint32_t& remaining,
                                                   const TgaHeader& header) noexcept;

// The footer, and the areas it points to. A file without a footer passes untouched: nothing
// written, the position where it was, footerOffset 0.
[[nodiscard]] Status ReadTgaFooter(AnalyzerContext& context, InputFile& file, int level,
                                   TgaFooterInfo& info) noexcept;
[[nodiscard]] Status ReadDeveloperArea(AnalyzerContext& context, InputFile& file, int level,
                                       const TgaFooterInfo& info) noexcept;
[[nodiscard]] Status ReadExtensionArea(AnalyzerContext& context, InputFile& file, int level,
                                       TgaFooterInfo& info) noexcept;

// The texts that follow the header's items, and the extension area's items whose value is a text
// made from the field. Each answers the cursor's verdict.
[[nodiscard]] bool DescribeImageType(FieldCursor& field, std::uint8_t imageType) noexcept;
[[nodiscard]] bool DescribeImageDescriptor(FieldCursor& field, std::uint8_t descriptor) noexcept;
[[nodiscard]] bool EmitTextField(FieldCursor& field, std::uint32_t length,
                                 const char* name) noexcept;
[[nodiscard]] bool EmitDateTimeStamp(FieldCursor& field, const char* name) noexcept;
[[nodiscard]] bool EmitJobTime(FieldCursor& field, const char* name) noexcept;

// A step whose groups would reach LEVEL_FIELD refuses its base level (code 7).
[[nodiscard]] Failure LevelTooDeep(const char* structure, int level, int deepest) noexcept;

}  // namespace zda
