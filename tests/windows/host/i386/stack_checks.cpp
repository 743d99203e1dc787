// A 32-bit host calls every export as stdcall: the export removes its own arguments. An export
// built cdecl would leave them, and the host's stack pointer would drift by the argument bytes
// at each call until a function without a frame pointer returned into the wrong place. The
// static check reads the ret instructions of the DLL; here each export is called for real, on
// its success paths and its error paths, and the stack pointer is measured around the call.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/plugin_interface.h"
#include "host/host_modes.h"
#include "host/i386/stack_call.h"
#include "host/plugin_library.h"

namespace zda::wine {
namespace {

using plugin_interface::PluginInfo;

constexpr std::uint32_t ENGLISH = plugin_interface::LANGUAGE_ENGLISH;
constexpr std::uint32_t JAPANESE = plugin_interface::LANGUAGE_JAPANESE;
constexpr std::uint32_t UNKNOWN_LANGUAGE = 2;  // neither of the two
constexpr std::uint32_t PROBE_TGA = plugin_interface::PROBE_TGA;
constexpr std::uint32_t BY_FILE = 1;

// One function in both conventions: unless the measurement tells them apart, the exports' zeros
// prove nothing.
std::uint32_t __cdecl CdeclControl(std::uint32_t first, std::uint32_t second) {
  return first + second;
}
std::uint32_t WINAPI StdcallControl(std::uint32_t first, std::uint32_t second) {
  return first + second;
}

// A call leaves the stack as it found it (the controls give the bytes they are expected to leave).
void CheckCall(HostChecks& checks, const std::string& label, const MeasuredCall& call,
               std::int32_t expectedBytesLeft = 0) {
  HOST_CHECK(checks, call.bytesLeft == expectedBytesLeft,
             label + " left " + std::to_string(call.bytesLeft) + " bytes on the stack");
}

void CheckAnswer(HostChecks& checks, const std::string& label, const MeasuredCall& call,
                 std::uint32_t expected) {
  CheckCall(checks, label, call);
  HOST_CHECK(
      checks, call.result == expected,
      label + " answered " + std::to_string(call.result) + ", not " + std::to_string(expected));
}

void CheckControls(HostChecks& checks) {
  const MeasuredCall cdeclCall = CallMeasuringStack(CdeclControl, {2, 3});
  HOST_CHECK(checks, cdeclCall.result == 5, "cdecl control");
  CheckCall(checks, "the cdecl control", cdeclCall, 8);
  CheckAnswer(checks, "the stdcall control", CallMeasuringStack(StdcallControl, {2, 3}), 5);
}

void CheckLanguageCalls(HostChecks& checks, const PluginExports& exports) {
  CheckAnswer(checks, "ZDA_SetLanguage(1)", CallMeasuringStack(exports.setLanguage, {ENGLISH}), 1);
  char message[128] = {};
  CheckCall(checks, "ZDA_GetLastErrMsg",
            CallMeasuringStack(exports.getLastErrMsg, {Argument(message)}));
  HOST_CHECK(checks, std::strcmp(message, "[ZDA_PLUGIN] No error!") == 0, message);
  CheckAnswer(checks, "ZDA_SetLanguage(2)",
              CallMeasuringStack(exports.setLanguage, {UNKNOWN_LANGUAGE}), 0);
  CheckAnswer(checks, "ZDA_SetLanguage(0)", CallMeasuringStack(exports.setLanguage, {JAPANESE}), 1);
}

void CheckInformationCall(HostChecks& checks, const PluginExports& exports) {
  std::vector<char> block(sizeof(PluginInfo), 0);
  CheckCall(checks, "ZDA_GetPluginInfo",
            CallMeasuringStack(exports.getPluginInfo, {Argument(block.data())}));
  HOST_CHECK(checks, std::strcmp(block.data() + offsetof(PluginInfo, pluginId), "ZDA00001") == 0,
             "plug-in id");
}

void CheckProbeCalls(HostChecks& checks, const PluginExports& exports, const std::string& image,
                     const std::string& other) {
  CheckAnswer(checks, "ZDA_IsSupported of a TGA file",
              CallMeasuringStack(exports.isSupported, {Argument(image.c_str()), BY_FILE, 0}),
              PROBE_TGA);
  CheckAnswer(checks, "ZDA_IsSupported of a text file",
              CallMeasuringStack(exports.isSupported, {Argument(other.c_str()), BY_FILE, 0}), 0);
}

// The analysis with a report, then its two ways of failing: a file it cannot analyse, no path.
void CheckAnalysisCalls(HostChecks& checks, const PluginExports& exports, const std::string& image,
                        const std::string& other) {
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  const MeasuredCall analysis =
      CallMeasuringStack(exports.getHeadAnalyzedData,
                         {Argument(image.c_str()), Argument(&data), 0, 0, 0, Argument(&report)});
  CheckCall(checks, "ZDA_GetHeadAnalyzedData of a TGA file", analysis);
  HOST_CHECK(checks, analysis.result > 0 && data != nullptr && report != nullptr, image);
  if (data != nullptr) LocalFree(data);
  if (report != nullptr) LocalFree(report);
  data = nullptr;
  report = nullptr;
  CheckAnswer(
      checks, "ZDA_GetHeadAnalyzedData of a text file",
      CallMeasuringStack(exports.getHeadAnalyzedData,
                         {Argument(other.c_str()), Argument(&data), 0, 0, 0, Argument(&report)}),
      0);
  CheckAnswer(checks, "ZDA_GetHeadAnalyzedData without a path",
              CallMeasuringStack(exports.getHeadAnalyzedData,
                                 {0, Argument(&data), 0, 0, 0, Argument(&report)}),
              0);
}

}  // namespace

int RunStackChecks(const std::string& pluginPath, const std::string& root) {
  HostChecks checks;
  CheckControls(checks);
  PluginLibrary library(pluginPath, checks);
  if (!library.Loaded()) return checks.Finish("stack");
  const PluginExports& exports = library.Exports();
  const std::string image = root + "\\tga\\complete.tga";
  const std::string other = root + "\\other\\notes.txt";
  CheckLanguageCalls(checks, exports);
  CheckInformationCall(checks, exports);
  CheckProbeCalls(checks, exports, image, other);
  CheckAnalysisCalls(checks, exports, image, other);
  // ZDA_ShowVer is measured where its dialog is shown and closed: dialog_checks.cpp.
  return checks.Finish("stack");
}

}  // namespace zda::wine
