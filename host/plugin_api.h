// The plug-in's interface as a host sees it: the signatures of the exports it calls and of the
// local-memory functions that own the blocks it receives. Every argument and result is 32 bits
// wide in the 32-bit build; the exports use the stdcall convention on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define ZDA_DUMP_STDCALL __stdcall
#else
#define ZDA_DUMP_STDCALL
#endif

namespace zda::dump {

using LocalHandle = void*;

using GetHeadAnalyzedDataFn = std::uint32_t(ZDA_DUMP_STDCALL*)(
    const char* filePath, LocalHandle* dataHandle, void* callback, std::uint32_t callbackValue,
    std::uint32_t callbackKind, LocalHandle* reportHandle);
using GetLastErrMsgFn = void(ZDA_DUMP_STDCALL*)(char* message);
using GetPluginInfoFn = void(ZDA_DUMP_STDCALL*)(void* info);
using IsSupportedFn = std::uint32_t(ZDA_DUMP_STDCALL*)(const void* source, std::uint32_t isFile,
                                                       std::uint32_t bufferSize);
using SetLanguageFn = std::uint32_t(ZDA_DUMP_STDCALL*)(std::uint32_t language);

using LocalLockFn = void*(ZDA_DUMP_STDCALL*)(LocalHandle block);
using LocalUnlockFn = int(ZDA_DUMP_STDCALL*)(LocalHandle block);
using LocalFreeFn = LocalHandle(ZDA_DUMP_STDCALL*)(LocalHandle block);
using LocalSizeFn = std::size_t(ZDA_DUMP_STDCALL*)(LocalHandle block);

// ZDA_SetLanguage's values.
inline constexpr std::uint32_t LANGUAGE_JAPANESE = 0;
inline constexpr std::uint32_t LANGUAGE_ENGLISH = 1;

// The message buffer must hold the longest message with its NUL (70 bytes); more is harmless.
inline constexpr std::size_t MESSAGE_BUFFER_SIZE = 256;

// The plug-in information block: fixed offsets of its texts. The record the host passes must
// reach at least 12 bytes past the file patterns' offset; ours is roomier.
inline constexpr std::size_t PLUGIN_INFO_SIZE = 512;
inline constexpr std::size_t PLUGIN_INFO_ID = 0;
inline constexpr std::size_t PLUGIN_INFO_KEY = 10;
inline constexpr std::size_t PLUGIN_INFO_VERSION = 27;
inline constexpr std::size_t PLUGIN_INFO_FILTER = 283;
inline constexpr std::size_t PLUGIN_INFO_PATTERNS = 383;

}  // namespace zda::dump
