#include "support/analysis_run.h"

#include <cstring>

#include "analysis/analyzer_context.h"

namespace zda::test {

std::optional<Bytes> TakeHostBlock(HLOCAL block) {
  if (block == nullptr) return std::nullopt;
  Bytes bytes(LocalSize(block));
  const void* source = LocalLock(block);
  if (source != nullptr && !bytes.empty()) std::memcpy(bytes.data(), source, bytes.size());
  LocalUnlock(block);
  LocalFree(block);
  return bytes;
}

AnalysisRun RunAnalysis(const std::string& path) {
  AnalysisRun run;
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  run.result = analyzerContext.AnalyzeFile(path.c_str(), &run.dataSize, &data, &report);
  run.error = CurrentLastError();
  run.data = TakeHostBlock(data);
  run.report = TakeHostBlock(report);
  return run;
}

std::string ReportText(const Bytes& reportBlock) {
  if (reportBlock.empty()) return {};
  return std::string(reportBlock.begin(), reportBlock.end() - 1);
}

}  // namespace zda::test
