// Every file of the public corpus, when it is present, analysed under its own name and once more
// under a .tga name, so that rasters and other files also go through the TGA steps. Nothing is
// compared with expected items: each analysis must only keep every promise to the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/analysis_checks.h"
#include "support/temp_files.h"

namespace zda::test {
namespace {

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ZDA_CORPUS_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CorpusRobustnessTest, EveryFileKeepsEveryPromise) {
  if (!std::filesystem::is_directory(ZDA_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  TempDir dir;
  int analysed = 0;
  int succeeded = 0;
  for (const std::filesystem::path& file : CorpusFiles()) {
    SCOPED_TRACE(file.string());
    const Bytes bytes = ReadWhole(file);
    for (const std::string& path : {file.string(), dir.Write("corpus.tga", bytes)}) {
      const CheckedRun run = RunCheckedAnalysis(path, bytes.size());
      EXPECT_TRUE(run.violations.empty()) << path << ": " << JoinViolations(run.violations);
      ++analysed;
      if (run.succeeded) ++succeeded;
    }
  }
  EXPECT_GT(analysed, 0);
  EXPECT_GT(succeeded, 0);
  RecordProperty("analyses", analysed);
  RecordProperty("succeeded", succeeded);
}

}  // namespace
}  // namespace zda::test
