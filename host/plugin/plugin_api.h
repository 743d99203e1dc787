// The plug-in's interface as zda-dump uses it: the types and values every host shares
// (format/plugin_interface.h), and the host's own buffers, roomier than the interface asks.
#pragma once

#include <cstddef>

#include "format/plugin_interface.h"

namespace zda::dump {

using plugin_interface::LocalHandle;

using plugin_interface::GetHeadAnalyzedDataFn;
using plugin_interface::GetLastErrMsgFn;
using plugin_interface::GetPluginInfoFn;
using plugin_interface::IsSupportedFn;
using plugin_interface::SetLanguageFn;

using plugin_interface::LocalFreeFn;
using plugin_interface::LocalLockFn;
using plugin_interface::LocalSizeFn;
using plugin_interface::LocalUnlockFn;

using plugin_interface::LANGUAGE_ENGLISH;
using plugin_interface::LANGUAGE_JAPANESE;

// The message buffer: more than the longest message needs is harmless, and a plug-in that
// writes past its longest text still stays inside it.
inline constexpr std::size_t MESSAGE_BUFFER_SIZE = 256;
static_assert(MESSAGE_BUFFER_SIZE >= plugin_interface::MESSAGE_BUFFER_SIZE);

// The information record handed to the plug-in, larger than the block's layout needs: the file
// patterns are read up to its end.
inline constexpr std::size_t PLUGIN_INFO_SIZE = 512;
static_assert(PLUGIN_INFO_SIZE >= plugin_interface::INFO_SIZE);

}  // namespace zda::dump
