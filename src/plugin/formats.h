// The formats the plug-in analyses, one row each; the driver and the support probe ask them in
// this order.
#pragma once

#include "analysis/format_module.h"

namespace zda {

[[nodiscard]] FormatTable PluginFormats() noexcept;

}  // namespace zda
