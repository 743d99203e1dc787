// The six exports of the plug-in: stdcall, exported by plain name and by ordinal (alphabetical)
// from the Windows DLL, and with default visibility from the Linux shared object. Every
// argument and result is 32 bits wide in the 32-bit DLL.
#pragma once

#include <cstdint>
#include <type_traits>

#include "format/plugin_interface.h"
#include "platform/platform.h"
#include "plugin/plugin_info.h"

#ifdef _WIN32
#define ZDA_API extern "C"
#else
#define ZDA_API extern "C" ZDA_EXPORT
#endif

// Ordinal 1. The size of the analysed-data block now behind dataHandle, or 0 on failure with
// the reason in the last-error state. The callback arguments are accepted and never used.
ZDA_API DWORD WINAPI ZDA_GetHeadAnalyzedData(LPCSTR filePath, HLOCAL* dataHandle, void* callback,
                                             DWORD callbackValue, DWORD callbackKind,
                                             HLOCAL* reportHandle);
// Ordinal 2. The text of the last recorded code into message, which must hold at least
// zda::MESSAGE_BUFFER_SIZE bytes; a null message is ignored.
ZDA_API void WINAPI ZDA_GetLastErrMsg(LPSTR message);
// Ordinal 3. Fills the host's information block; a null info is ignored.
ZDA_API void WINAPI ZDA_GetPluginInfo(zda::PluginInfo* info);
// Ordinal 4. 1 for a Sun raster, 2 for a TGA file, 0 for neither (see zda::ProbeSupport).
ZDA_API DWORD WINAPI ZDA_IsSupported(LPCSTR source, BOOL isFile, std::int32_t bufferSize);
// Ordinal 5. 0 selects Japanese and 1 English, answering 1; any other value selects Japanese
// and answers 0.
ZDA_API BOOL WINAPI ZDA_SetLanguage(DWORD language);
// Ordinal 6. Runs the version dialog modally; 1 in every case.
ZDA_API BOOL WINAPI ZDA_ShowVer(HWND parentWindow);

// The exports are declared as every host's header states them; so are the local-memory
// functions the Linux plug-in exports for its hosts. (On Windows, HWND is a handle type of its
// own, and the local-memory functions are the system's.)
namespace zda::plugin_interface {
static_assert(std::is_same_v<decltype(&ZDA_GetHeadAnalyzedData), GetHeadAnalyzedDataFn>);
static_assert(std::is_same_v<decltype(&ZDA_GetLastErrMsg), GetLastErrMsgFn>);
static_assert(std::is_same_v<decltype(&ZDA_GetPluginInfo), GetPluginInfoFn>);
static_assert(std::is_same_v<decltype(&ZDA_IsSupported), IsSupportedFn>);
static_assert(std::is_same_v<decltype(&ZDA_SetLanguage), SetLanguageFn>);
#ifndef _WIN32
static_assert(std::is_same_v<decltype(&ZDA_ShowVer), ShowVerFn>);
static_assert(std::is_same_v<decltype(&LocalLock), LocalLockFn>);
static_assert(std::is_same_v<decltype(&LocalUnlock), LocalUnlockFn>);
static_assert(std::is_same_v<decltype(&LocalFree), LocalFreeFn>);
static_assert(std::is_same_v<decltype(&LocalSize), LocalSizeFn>);
#endif
}  // namespace zda::plugin_interface
