// What a host sees of one file through the plug-in's exports, written as text so that the
// Windows plug-in (run under wine) and the Linux plug-in can be compared byte for byte. The same
// source builds into the Windows test host and into the Linux tool that writes the expectation.
#pragma once

#include <cstdint>
#include <string>

#include "format/plugin_interface.h"
#include "platform/platform.h"

namespace zda::parity {

// The exports an analysis goes through.
struct AnalysisCalls {
  plugin_interface::GetHeadAnalyzedDataFn getHeadAnalyzedData;
  plugin_interface::GetLastErrMsgFn getLastErrMsg;
  plugin_interface::IsSupportedFn isSupported;
  plugin_interface::SetLanguageFn setLanguage;
};

// The probe in both modes, the analysis with a report, the handles and blocks it left, and the
// last message in English and Japanese, for the file at path. Blocks are freed with LocalFree.
// The memory-mode probe is given the extension of the file name part of caseName, which both
// platforms spell the same way.
std::string DescribeAnalysis(const AnalysisCalls& calls, const std::string& path,
                             const std::string& caseName);

// The list of generated files, one name per line relative to the root of the tree, '/' between
// folders.
inline constexpr char CASE_LIST_NAME[] = "cases.txt";

// Every case of the list under its name: the case name joins root with the platform's
// separator between folders.
std::string DescribeCaseList(const AnalysisCalls& calls, const std::string& caseList,
                             const std::string& root, char separator);

}  // namespace zda::parity
