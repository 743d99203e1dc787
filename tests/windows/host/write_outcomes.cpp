/*
 * Runs every case of a list file through the plug-in and writes the resulting text to one file, in
 * binary mode so that newlines are not translated.
 */
#include <fstream>
#include <iterator>

#include "host/host_modes.h"
#include "host/plugin_library.h"

namespace zda::wine {

int WriteOutcomes(const std::string& pluginPath, const std::string& caseListPath,
                  const std::string& root, const std::string& outPath) {
  HostChecks checks;
  PluginLibrary library(pluginPath, checks);
  if (!library.Loaded()) return checks.Finish("outcomes");
  std::ifstream in(caseListPath, std::ios::binary);
  const std::string caseList((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // An unreadable list also reads as empty; the failure is recorded and an empty outcome is still
  // written.
  HOST_CHECK(checks, !caseList.empty(), caseListPath);
  const std::string outcomes =
      parity::DescribeCaseList(library.Exports().AnalysisCalls(), caseList, root, '\\');
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(outcomes.data(), static_cast<std::streamsize>(outcomes.size()));
  // Closing flushes the buffer, so a failed last write shows in the state checked next.
  out.close();
  HOST_CHECK(checks, static_cast<bool>(out), outPath);
  return checks.Finish("outcomes");
}

}  // namespace zda::wine
