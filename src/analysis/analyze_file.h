// The analysis driver: one analysis from opening the named file to handing the analysed-data
// block (and the report) to the host, with the small routines it shares with the support probe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analyzer_context.h"
#include "analysis/format_module.h"
#include "error/failure.h"
#include "platform/platform.h"
#include "stream/input_file.h"

namespace zda {

// The whole analysis behind ZDA_GetHeadAnalyzedData: the file at filePath analysed by the first
// format of the table that recognises it. 1 when the data block was filled and handed over
// (*dataSizeOut holds its size, *reportHandle the report or null), 0 otherwise. Either way the
// outcome's code is recorded in the last-error state, here and nowhere else.
[[nodiscard]] int AnalyzeFile(AnalyzerContext& context, FormatTable formats, const char* filePath,
                              std::uint32_t* dataSizeOut, HLOCAL* dataHandle,
                              HLOCAL* reportHandle) noexcept;

// The same analysis, to explain a failure: the failure with its reason, and in *partialBlock (a
// host block of *partialSize bytes, or null) the records written before it. Nothing is recorded
// in the last-error state, and no report is made. On success the block is the whole one.
[[nodiscard]] Status AnalyzeForDiagnosis(AnalyzerContext& context, FormatTable formats,
                                         const char* filePath, HLOCAL* partialBlock,
                                         std::uint32_t* partialSize) noexcept;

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
// The first bytes of the file, read from its start; the file is put back at its first byte
// whatever happens (the caller checks that it is). extension is kept by address.
[[nodiscard]] ProbeInput ReadProbeInput(InputFile& file, const char* extension) noexcept;

}  // namespace zda
