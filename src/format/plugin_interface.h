// The plug-in's interface as a host sees it: the types of the six exports and of the
// local-memory functions that own the blocks they hand over, the values those calls take and
// answer, and the layout of the information block and of the probe's memory-mode buffer. Values
// and types only, like record_format.h: it includes nothing of the project, so that zda-dump and
// the Windows test hosts use it without the plug-in's code, and the plug-in checks its own
// declarations against it. Every argument and result is 32 bits wide in the 32-bit build.
#pragma once

#include <cstddef>
#include <cstdint>

// The exports' calling convention: stdcall on 32-bit Windows (the 64-bit compilers take it for
// the one convention there is).
#ifdef _WIN32
#define ZDA_STDCALL __stdcall
#else
#define ZDA_STDCALL
#endif

namespace zda::plugin_interface {

// A 32-bit unsigned argument or result, Windows' DWORD: unsigned long there, whose 32 bits the
// Windows data model fixes.
#ifdef _WIN32
using Word = unsigned long;
#else
using Word = std::uint32_t;
#endif
static_assert(sizeof(Word) == 4);
using Bool = int;            // Windows' BOOL
using LocalHandle = void*;   // a block of local memory (HLOCAL)
using WindowHandle = void*;  // the parent window of the version dialog

// The information block the host hands to ZDA_GetPluginInfo. The plug-in writes the five texts
// with their NULs at fixed offsets; the widths follow from the offsets of the fields after
// them. The host's record reaches at least past the NUL of the file patterns, and may be larger.
inline constexpr std::size_t INFO_ID_OFFSET = 0;
inline constexpr std::size_t INFO_KEY_OFFSET = 10;
inline constexpr std::size_t INFO_VERSION_OFFSET = 27;
inline constexpr std::size_t INFO_FILTER_OFFSET = 283;
inline constexpr std::size_t INFO_PATTERNS_OFFSET = 383;
inline constexpr std::size_t INFO_PATTERNS_WIDTH = 12;
inline constexpr std::size_t INFO_SIZE = INFO_PATTERNS_OFFSET + INFO_PATTERNS_WIDTH;

struct PluginInfo {
  char pluginId[INFO_KEY_OFFSET - INFO_ID_OFFSET];                    // "ZDA00001"
  char pluginKey[INFO_VERSION_OFFSET - INFO_KEY_OFFSET];              // 16 alphanumerics and a NUL
  char versionText[INFO_FILTER_OFFSET - INFO_VERSION_OFFSET];         // name, version, copyright
  char filterDescription[INFO_PATTERNS_OFFSET - INFO_FILTER_OFFSET];  // the file dialog's label
  char filePatterns[INFO_PATTERNS_WIDTH];  // the filter's patterns; the host's field may be wider
};

static_assert(offsetof(PluginInfo, pluginId) == INFO_ID_OFFSET);
static_assert(offsetof(PluginInfo, pluginKey) == INFO_KEY_OFFSET);
static_assert(offsetof(PluginInfo, versionText) == INFO_VERSION_OFFSET);
static_assert(offsetof(PluginInfo, filterDescription) == INFO_FILTER_OFFSET);
static_assert(offsetof(PluginInfo, filePatterns) == INFO_PATTERNS_OFFSET);
static_assert(sizeof(PluginInfo) == INFO_SIZE);

// The exports in ordinal order: ordinal n is EXPORT_NAMES[n - 1], alphabetical.
inline constexpr const char* EXPORT_NAMES[] = {"ZDA_GetHeadAnalyzedData", "ZDA_GetLastErrMsg",
                                               "ZDA_GetPluginInfo",       "ZDA_IsSupported",
                                               "ZDA_SetLanguage",         "ZDA_ShowVer"};

// Ordinal 1: the size of the analysed-data block now behind dataHandle, 0 on failure. The
// callback arguments are accepted and never used.
using GetHeadAnalyzedDataFn = Word(ZDA_STDCALL*)(const char* filePath, LocalHandle* dataHandle,
                                                 void* callback, Word callbackValue,
                                                 Word callbackKind, LocalHandle* reportHandle);
// Ordinal 2: the last failure's text into message, at least MESSAGE_BUFFER_SIZE bytes.
using GetLastErrMsgFn = void(ZDA_STDCALL*)(char* message);
// Ordinal 3: the information block.
using GetPluginInfoFn = void(ZDA_STDCALL*)(PluginInfo* info);
// Ordinal 4: a PROBE_ answer for a path (isFile non-zero) or a memory-mode buffer.
using IsSupportedFn = Word(ZDA_STDCALL*)(const char* source, Bool isFile, std::int32_t bufferSize);
// Ordinal 5: 1 for a LANGUAGE_ value, which it selects; 0, selecting Japanese, for any other.
using SetLanguageFn = Bool(ZDA_STDCALL*)(Word language);
// Ordinal 6: the version dialog, modal; 1 in every case.
using ShowVerFn = Bool(ZDA_STDCALL*)(WindowHandle parentWindow);

// The functions that own the blocks: the system's on Windows, the plug-in's own exports of the
// same names elsewhere.
using LocalLockFn = void*(ZDA_STDCALL*)(LocalHandle block);
using LocalUnlockFn = Bool(ZDA_STDCALL*)(LocalHandle block);
using LocalFreeFn = LocalHandle(ZDA_STDCALL*)(LocalHandle block);
using LocalSizeFn = std::size_t(ZDA_STDCALL*)(LocalHandle block);

// ZDA_IsSupported's answers.
inline constexpr std::uint32_t PROBE_UNSUPPORTED = 0;
inline constexpr std::uint32_t PROBE_SUN_RASTER = 1;
inline constexpr std::uint32_t PROBE_TGA = 2;

// The memory-mode buffer the host fills from the file: its first four bytes at 0, its size (32
// bits, least significant byte first) at PROBE_SIZE_OFFSET, its extension as a NUL-terminated
// text at PROBE_EXTENSION_OFFSET. A buffer declared shorter than PROBE_MIN_BUFFER_SIZE is not read.
inline constexpr std::size_t PROBE_SIZE_OFFSET = 2000;
inline constexpr std::size_t PROBE_EXTENSION_OFFSET = 2004;
inline constexpr std::size_t PROBE_MIN_BUFFER_SIZE = 1110;

// ZDA_SetLanguage's values; Japanese is in force when the library loads.
inline constexpr std::uint32_t LANGUAGE_JAPANESE = 0;
inline constexpr std::uint32_t LANGUAGE_ENGLISH = 1;

// The least a host's message buffer holds: the longest message with its NUL.
inline constexpr std::size_t MESSAGE_BUFFER_SIZE = 70;

}  // namespace zda::plugin_interface
