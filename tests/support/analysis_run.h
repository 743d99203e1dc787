// Runs analyses the way the host does and takes the blocks it would receive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "plugin/last_error.h"
#include "support/temp_files.h"

namespace zda::test {

// The bytes of a host block, which is freed; nullopt for a null handle.
std::optional<Bytes> TakeHostBlock(HLOCAL block);

struct AnalysisRun {
  int result = 0;
  std::uint32_t dataSize = 0;
  std::optional<Bytes> data;    // the analysed-data block
  std::optional<Bytes> report;  // the whole report block, its final 0 included
  LastError error;              // as the analysis left it
};

// AnalyzeFile on path, asking for a report.
AnalysisRun RunAnalysis(const std::string& path);

// The report text without the block's final byte.
std::string ReportText(const Bytes& reportBlock);

}  // namespace zda::test
