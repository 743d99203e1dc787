#include "format/plugin_interface.h"
#include "format_rules.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

// A block is judged by the first format it describes; the rules are listed in this order too.
constexpr FormatRuleModule FORMATS[] = {
    {TgaRules, tga_names::UNKNOWN_DATA, plugin_interface::PROBE_TGA, StartTgaRules},
    {SunRasterRules, UNKNOWN_DATA_NAME, plugin_interface::PROBE_SUN_RASTER, StartSunRasterRules},
};

}  // namespace

std::span<const FormatRuleModule> RuleFormats() {
  return FORMATS;
}

}  // namespace zda::dump
