// Where zda-dump takes the plug-in from. The places a package puts it come first, so that an
// installed zda-dump always runs the plug-in it was installed with; --plugin and ZDA_PLUGIN name
// a file for a zda-dump that has none of its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zda::dump {

inline constexpr const char* PLUGIN_FILE_NAME = "ZDA_IMG.zda";

struct PluginChoice {
  std::filesystem::path file;  // the plug-in to load; empty when none was found or named
  // The places looked at in order, for the message when none held the plug-in.
  std::vector<std::filesystem::path> looked;
  bool fromDefaultPlace = false;  // found next to zda-dump or in the installed place
};

// The first of: ZDA_IMG.zda in programDirectory; ZDA_IMG.zda in programDirectory/installedDir
// (skipped when installedDir is empty); the file named by option (--plugin); the file named by
// environment (ZDA_PLUGIN). Empty option and environment name nothing.
PluginChoice ChoosePlugin(const std::filesystem::path& programDirectory,
                          std::string_view installedDir, const std::string& option,
                          const std::string& environment);

}  // namespace zda::dump
