/*
 * Tests the default places on disk first and falls back to a named file, which is returned
 * unchecked. Since the fallback runs only after each default place missed, looked is filled even
 * when file ends up set.
 */
#include "plugin_location.h"

namespace zda::dump {

PluginChoice ChoosePlugin(const std::filesystem::path& programDirectory,
                          std::string_view installedDir, const std::string& option,
                          const std::string& environment) {
  PluginChoice choice;
  std::vector<std::filesystem::path> defaults = {programDirectory / PLUGIN_FILE_NAME};
  if (!installedDir.empty()) {
    defaults.push_back((programDirectory / std::filesystem::path(installedDir) / PLUGIN_FILE_NAME)
                           .lexically_normal());
  }
  for (const std::filesystem::path& place : defaults) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) {
      choice.file = place;
      // Stays false for a named file, which tells the two outcomes apart.
      choice.fromDefaultPlace = true;
      return choice;
    }
    choice.looked.push_back(place);
  }
  // With both names given, option wins and environment is ignored.
  if (!option.empty()) {
    choice.file = option;
  } else if (!environment.empty()) {
    choice.file = environment;
  }
  return choice;
}

}  // namespace zda::dump
