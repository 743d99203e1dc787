#include "plugin/plugin_info.h"

#include <cstring>

namespace zda {
namespace {

// The text and its NUL; the rest of the field keeps the host's bytes.
template <std::size_t FieldSize, std::size_t TextSize>
void PutText(char (&field)[FieldSize], const char (&text)[TextSize]) noexcept {
  static_assert(TextSize <= FieldSize);
  std::memcpy(field, text, TextSize);
}

}  // namespace

void FillPluginInfo(PluginInfo& info) noexcept {
  PutText(info.pluginId, PLUGIN_ID);
  PutText(info.pluginKey, PLUGIN_KEY);
  PutText(info.versionText, VERSION_TEXT);
  PutText(info.filterDescription, FILTER_DESCRIPTION);
  PutText(info.filePatterns, FILE_PATTERNS);
}

}  // namespace zda
