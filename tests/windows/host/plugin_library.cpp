#include "host/plugin_library.h"

namespace zda::wine {
namespace {

// The exports in ordinal order.
constexpr const char* EXPORT_NAMES[] = {"ZDA_GetHeadAnalyzedData", "ZDA_GetLastErrMsg",
                                        "ZDA_GetPluginInfo",       "ZDA_IsSupported",
                                        "ZDA_SetLanguage",         "ZDA_ShowVer"};

FARPROC ByOrdinal(HMODULE module, WORD ordinal) {
  return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

// GetProcAddress hands back a generic function address; the export's own type is restored
// through void(*)(), the one function type that converts to every other without a warning.
template <typename Function>
Function As(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path, HostChecks& checks) {
  module_ = LoadLibraryA(path.c_str());
  if (!HOST_CHECK(checks, module_ != nullptr, path + ", error " + std::to_string(GetLastError()))) {
    return;
  }
  FARPROC addresses[6] = {};
  bool complete = true;
  for (WORD ordinal = 1; ordinal <= 6; ++ordinal) {
    const char* name = EXPORT_NAMES[ordinal - 1];
    addresses[ordinal - 1] = GetProcAddress(module_, name);
    complete = HOST_CHECK(checks, addresses[ordinal - 1] != nullptr, name) && complete;
    HOST_CHECK(checks, ByOrdinal(module_, ordinal) == addresses[ordinal - 1],
               std::string(name) + " by ordinal " + std::to_string(ordinal));
  }
  HOST_CHECK(checks, ByOrdinal(module_, 7) == nullptr, "ordinal 7");
  if (!complete) return;
  exports_.getHeadAnalyzedData = As<parity::GetHeadAnalyzedDataFunction>(addresses[0]);
  exports_.getLastErrMsg = As<parity::GetLastErrMsgFunction>(addresses[1]);
  exports_.getPluginInfo = As<GetPluginInfoFunction>(addresses[2]);
  exports_.isSupported = As<parity::IsSupportedFunction>(addresses[3]);
  exports_.setLanguage = As<parity::SetLanguageFunction>(addresses[4]);
  exports_.showVer = As<ShowVerFunction>(addresses[5]);
  loaded_ = true;
}

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace zda::wine
