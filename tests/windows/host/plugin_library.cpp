/*
 * Loads the plug-in and turns its export table into typed function pointers, recording what it
 * finds in the caller's HostChecks. The constructor looks up every name, compares it with its
 * ordinal, and fills the pointers only when no name is missing. Callers may use them only while
 * the object lives, as the destructor releases the module.
 */
#include "host/plugin_library.h"

#include <iterator>

namespace zda::wine {
namespace {

namespace api = plugin_interface;

using api::EXPORT_NAMES;
constexpr WORD EXPORT_COUNT = std::size(EXPORT_NAMES);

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
  FARPROC addresses[EXPORT_COUNT] = {};
  bool complete = true;
  for (WORD ordinal = 1; ordinal <= EXPORT_COUNT; ++ordinal) {
    const char* name = EXPORT_NAMES[ordinal - 1];
    addresses[ordinal - 1] = GetProcAddress(module_, name);
    // The check stands left of &&, so it still runs for the remaining names after one is missing.
    complete = HOST_CHECK(checks, addresses[ordinal - 1] != nullptr, name) && complete;
    HOST_CHECK(checks, ByOrdinal(module_, ordinal) == addresses[ordinal - 1],
               std::string(name) + " by ordinal " + std::to_string(ordinal));
  }
  HOST_CHECK(checks, ByOrdinal(module_, EXPORT_COUNT + 1) == nullptr,
             "ordinal " + std::to_string(EXPORT_COUNT + 1));
  // A missing name leaves every pointer null; an ordinal mismatch is only recorded.
  if (!complete) return;
  // The indices follow the order of EXPORT_NAMES (ordinal 1 is addresses[0]), so both must change
  // together.
  exports_.getHeadAnalyzedData = As<api::GetHeadAnalyzedDataFn>(addresses[0]);
  exports_.getLastErrMsg = As<api::GetLastErrMsgFn>(addresses[1]);
  exports_.getPluginInfo = As<api::GetPluginInfoFn>(addresses[2]);
  exports_.isSupported = As<api::IsSupportedFn>(addresses[3]);
  exports_.setLanguage = As<api::SetLanguageFn>(addresses[4]);
  exports_.showVer = As<api::ShowVerFn>(addresses[5]);
  loaded_ = true;
}

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace zda::wine
