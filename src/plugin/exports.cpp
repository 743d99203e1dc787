// The plug-in's exported entry points.
#include "plugin/exports.h"

#include "analysis/analyze_file.h"
#include "analysis/probe_support.h"
#include "error/last_error.h"
#include "platform/process_lock.h"
#include "plugin/formats.h"
#include "plugin/messages.h"
#include "plugin/module_handle.h"
#include "plugin/resource_ids.h"
#include "plugin/version_dialog.h"

extern "C" {

DWORD WINAPI ZDA_GetHeadAnalyzedData(LPCSTR filePath, HLOCAL* dataHandle, void* /*callback*/,
                                     DWORD /*callbackValue*/, DWORD /*callbackKind*/,
                                     HLOCAL* reportHandle) {
  // One analysis at a time: the context, the byte-order table and the last-error state are the
  // process's.
  const zda::platform::ProcessLockGuard lock;
  std::uint32_t dataSize = 0;
  if (zda::AnalyzeFile(zda::analyzerContext, zda::PluginFormats(), filePath, &dataSize, dataHandle,
                       reportHandle) == 0) {
    return 0;
  }
  return dataSize;
}

void WINAPI ZDA_GetLastErrMsg(LPSTR message) {
  if (message == nullptr) return;
  const zda::platform::ProcessLockGuard lock;
  const zda::LastError& last = zda::CurrentLastError();
  // Until a code is recorded the plug-in table answers, with its code 0.
  if (last.table == zda::MessageTable::STREAM) {
    zda::CopyStreamMessage(message, last.code);
  } else {
    zda::CopyPluginMessage(message, last.code);
  }
}

void WINAPI ZDA_GetPluginInfo(zda::PluginInfo* info) {
  if (info == nullptr) return;
  zda::FillPluginInfo(*info);
}

DWORD WINAPI ZDA_IsSupported(LPCSTR source, BOOL isFile, std::int32_t bufferSize) {
  return zda::ProbeSupport(zda::PluginFormats(), source, isFile, bufferSize);
}

BOOL WINAPI ZDA_SetLanguage(DWORD language) {
  const zda::platform::ProcessLockGuard lock;
  return zda::SelectLanguage(language);
}

BOOL WINAPI ZDA_ShowVer(HWND parentWindow) {
  // Whatever the dialog answers, and even when it cannot appear, the host is told 1.
  DialogBoxParamA(zda::moduleHandle, MAKEINTRESOURCEA(IDD_VERSION_DIALOG), parentWindow,
                  zda::VersionDialogProc, 0);
  return 1;
}

}  // extern "C"
