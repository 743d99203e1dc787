// The information block by which the plug-in describes itself to the host. The record belongs
// to the host; the plug-in writes only the texts and their NULs, so every other byte stays as
// the host gave it.
#pragma once

#include <cstddef>

#include "format/plugin_interface.h"

namespace zda {

// The host's record, laid out as every host sees it. pluginId's byte 9 is never written.
using PluginInfo = plugin_interface::PluginInfo;

inline constexpr char PLUGIN_ID[] = "ZDA00001";
inline constexpr char PLUGIN_KEY[] = "ZDAIMG7TGA4RAS16";
// The maker's notice, shown on its own line of the version text and in the version dialog.
inline constexpr char COPYRIGHT_NOTICE[] = "Copyright (C) 2024 ZDA IMG Authors";
// The beta is the code page 932 pair 0x83 0xC0.
inline constexpr char VERSION_TEXT[] =
    "ZDA_IMG.zda ver. 0.001\x83\xC0 Image file analyze Plug-In \n"
    "Copyright (C) 2024 ZDA IMG Authors";
inline constexpr char FILTER_DESCRIPTION[] = "Image file(*.tga;*.ras)";
inline constexpr char FILE_PATTERNS[] = "*.tga;*.ras";

// The notice is written out twice above; this keeps the two copies the same.
constexpr bool VersionTextEndsWithNotice() {
  const std::size_t offset = sizeof VERSION_TEXT - sizeof COPYRIGHT_NOTICE;
  for (std::size_t i = 0; i < sizeof COPYRIGHT_NOTICE; ++i) {
    if (VERSION_TEXT[offset + i] != COPYRIGHT_NOTICE[i]) return false;
  }
  return VERSION_TEXT[offset - 1] == '\n';
}

static_assert(sizeof PLUGIN_KEY == 17);
static_assert(sizeof VERSION_TEXT == 88);
static_assert(VersionTextEndsWithNotice());

// Copies the five texts into their fields, in record order.
void FillPluginInfo(PluginInfo& info) noexcept;

}  // namespace zda
