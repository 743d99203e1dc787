/*
 * Runs the diagnosing analysis on the shared analyzerContext under the process lock, taking turns
 * with the exported analysis.
 */
#include "plugin/diagnosis.h"

#include "analysis/analyze_file.h"
#include "platform/process_lock.h"
#include "plugin/formats.h"

namespace zda {

Status DiagnoseFile(const char* filePath, HLOCAL* block, std::uint32_t* size) noexcept {
  const platform::ProcessLockGuard lock;
  return AnalyzeForDiagnosis(analyzerContext, PluginFormats(), filePath, block, size);
}

}  // namespace zda
