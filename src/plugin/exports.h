// The six exports of the plug-in: stdcall, exported by plain name and by ordinal (alphabetical)
// from the Windows DLL, and with default visibility from the Linux shared object.
#pragma once

#include "platform/platform.h"

#ifdef _WIN32
#define ZDA_API extern "C"
#else
#define ZDA_API extern "C" ZDA_EXPORT
#endif

ZDA_API DWORD WINAPI ZDA_GetHeadAnalyzedData(LPCSTR filePath, HLOCAL* dataHandle, void* callback,
                                             DWORD callbackValue, DWORD callbackKind,
                                             HLOCAL* reportHandle);
