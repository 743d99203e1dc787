// The things the Windows test host does, one per command.
#pragma once

#include <string>

namespace zda::wine {

// The plug-in's interface as a Windows host meets it: exports by name and ordinal, the
// information block, both languages, the probe, analyses of one file by every form of Windows
// path, and the host blocks. root and mappedRoot are the generated tree through drive Z: and
// through a drive letter mapped onto it. 0 when every check passed.
int RunInterfaceChecks(const std::string& pluginPath, const std::string& root,
                       const std::string& mappedRoot);

// Writes what the plug-in makes of every file of the case list under root into outPath, in the
// form the Linux tool wrote its own. 0 on success.
int WriteOutcomes(const std::string& pluginPath, const std::string& caseListPath,
                  const std::string& root, const std::string& outPath);

// Shows the version dialog three times, checks it and closes it three ways; while it is first
// shown, signals markerDir\dialog-shown and waits for markerDir\screenshot-taken. 0 when every
// check passed.
int RunDialogChecks(const std::string& pluginPath, const std::string& markerDir);

// 32-bit host only: calls every export but the dialog's on its success and error paths (files
// under root) and requires each to leave the stack pointer where it was before the arguments
// were pushed, as stdcall functions do. 0 when every check passed.
int RunStackChecks(const std::string& pluginPath, const std::string& root);

}  // namespace zda::wine
