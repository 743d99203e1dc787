/*
 * Picks the plug-in's path by returning at the first candidate that applies. A named file is
 * returned without a look at the disk, so looked stays empty for it; only the default places are
 * tested.
 */
#include "plugin_location.h"

namespace zda::dump {

PluginChoice ChoosePlugin(const std::filesystem::path& programDirectory,
                          std::string_view installedDir, const std::filesystem::path& option,
                          const std::filesystem::path& environment) {
  PluginChoice choice;
  if (!option.empty()) {
    choice.file = option;
    return choice;
  }
  if (!environment.empty()) {
    choice.file = environment;
    return choice;
  }
  std::vector<std::filesystem::path> defaults = {programDirectory / PLUGIN_FILE_NAME};
  if (!installedDir.empty()) {
    // Normalising is textual: /opt/bin with ../lib becomes /opt/lib/ZDA_IMG.zda.
    defaults.push_back((programDirectory / std::filesystem::path(installedDir) / PLUGIN_FILE_NAME)
                           .lexically_normal());
  }
  for (const std::filesystem::path& place : defaults) {
    // With an error_code the test does not throw: a place that cannot be examined counts as a
    // miss.
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) {
      choice.file = place;
      return choice;
    }
    choice.looked.push_back(place);
  }
  return choice;
}

}  // namespace zda::dump
