// The plug-in as a Windows host sees it: loaded with LoadLibraryA, its six exports resolved by
// name and by ordinal.
#pragma once

#include <windows.h>

#include <string>

#include "format/plugin_interface.h"
#include "host/host_check.h"
#include "parity/analysis_outcome.h"

namespace zda::wine {

struct PluginExports {
  plugin_interface::GetHeadAnalyzedDataFn getHeadAnalyzedData = nullptr;
  plugin_interface::GetLastErrMsgFn getLastErrMsg = nullptr;
  plugin_interface::GetPluginInfoFn getPluginInfo = nullptr;
  plugin_interface::IsSupportedFn isSupported = nullptr;
  plugin_interface::SetLanguageFn setLanguage = nullptr;
  plugin_interface::ShowVerFn showVer = nullptr;

  parity::AnalysisCalls AnalysisCalls() const {
    return {getHeadAnalyzedData, getLastErrMsg, isSupported, setLanguage};
  }
};

class PluginLibrary {
 public:
  // Loads the library and resolves every export by name, checking that ordinals 1 to 6 name
  // the same addresses in alphabetical order and that no seventh exists.
  PluginLibrary(const std::string& path, HostChecks& checks);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // False when the library did not load or an export is missing; the checks say which.
  bool Loaded() const { return loaded_; }
  const PluginExports& Exports() const { return exports_; }

 private:
  HMODULE module_ = nullptr;
  bool loaded_ = false;
  PluginExports exports_;
};

}  // namespace zda::wine
