// The plug-in's exported entry points.
#include "plugin/exports.h"

#include "analysis/analyzer_context.h"

extern "C" {

DWORD WINAPI ZDA_GetHeadAnalyzedData(LPCSTR filePath, HLOCAL* dataHandle, void* /*callback*/,
                                     DWORD /*callbackValue*/, DWORD /*callbackKind*/,
                                     HLOCAL* reportHandle) {
  std::uint32_t dataSize = 0;
  if (zda::analyzerContext.AnalyzeFile(filePath, &dataSize, dataHandle, reportHandle) == 0) {
    return 0;
  }
  return dataSize;
}

}  // extern "C"
