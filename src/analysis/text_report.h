// The short text report of a successful analysis: the file's name and size, its format, and the
// report summary the analyser left, as code-page-932 text with CR LF line ends.
#pragma once

#include <cstdint>

#include "analysis/analyzer_context.h"
#include "platform/platform.h"

namespace zda {

// Writes the report into a new host block behind reportHandle (one byte longer than the text, the
// last byte 0), or leaves the handle as it was when there is no report: no valid summary, a
// format the report cannot name, a stream or block that fails. The analysis succeeds either way.
// Answers the code of the stream table that the report's stream ended with: SF_OK unless that
// stream failed.
[[nodiscard]] std::int32_t BuildTextReport(const AnalyzerContext& context, HLOCAL* reportHandle,
                                           const char* fileName) noexcept;

}  // namespace zda
