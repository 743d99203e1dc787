// Where zda-dump takes the plug-in from. A file the user names comes first (--plugin, then
// ZDA_PLUGIN); otherwise the plug-in beside the program, then the one in the installed place
// relative to it, so that an installed zda-dump runs the plug-in it was installed with.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace zda::dump {

inline constexpr const char* PLUGIN_FILE_NAME = "ZDA_IMG.zda";

struct PluginChoice {
  std::filesystem::path file;  // the plug-in to load; empty when none was found or named
  // The places looked at in order, for the message when none held the plug-in.
  std::vector<std::filesystem::path> looked;
};

// The first of: the file named by option (--plugin); the file named by environment (ZDA_PLUGIN);
// ZDA_IMG.zda in programDirectory; ZDA_IMG.zda in programDirectory/installedDir (skipped when
// installedDir is empty). An empty option or environment names nothing.
PluginChoice ChoosePlugin(const std::filesystem::path& programDirectory,
                          std::string_view installedDir, const std::filesystem::path& option,
                          const std::filesystem::path& environment);

}  // namespace zda::dump
