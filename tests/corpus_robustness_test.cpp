// Every file of the public corpus, when it is present, analysed under its own name and once more
// under a .tga name, so that rasters and other files also go through the TGA steps. Nothing is
// compared with expected items: each analysis must only keep every promise to the host, in
// process and through zda-dump, the plug-in's command-line host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/messages.h"
#include "support/analysis_checks.h"
#include "support/temp_files.h"

#ifdef ZDA_DUMP_FILE
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/model/block_decoder.h"
#endif

namespace zda::test {
namespace {

struct CorpusFile {
  std::string path;
  std::uint64_t size = 0;
};

Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CorpusRobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(ZDA_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
    int serial = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZDA_CORPUS_DIR)) {
      if (!entry.is_regular_file()) continue;
      const Bytes bytes = ReadWhole(entry.path());
      files_.push_back({entry.path().string(), bytes.size()});
      files_.push_back({dir_.Write(std::to_string(serial++) + ".tga", bytes), bytes.size()});
    }
  }

  TempDir dir_;
  std::vector<CorpusFile> files_;  // each corpus file, then its copy under a .tga name
};

TEST_F(CorpusRobustnessTest, EveryFileKeepsEveryPromise) {
  int succeeded = 0;
  for (const CorpusFile& file : files_) {
    const CheckedRun run = RunCheckedAnalysis(file.path, file.size);
    EXPECT_TRUE(run.violations.empty()) << file.path << ": " << JoinViolations(run.violations);
    if (!run.succeeded) continue;
    ++succeeded;
#ifdef ZDA_DUMP_FILE
    // zda-dump's decoder, stricter about the shapes of items than the test's own reader.
    const dump::DecodedBlock decoded = dump::DecodeBlock(run.block);
    EXPECT_FALSE(decoded.error.has_value()) << file.path << ": " << decoded.error->message;
#endif
  }
  EXPECT_GT(succeeded, 0);
  RecordProperty("analyses", static_cast<int>(files_.size()));
  RecordProperty("succeeded", succeeded);
}

#ifdef ZDA_DUMP_FILE

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs zda-dump with args; its standard output, its exit status (-1 when it did not exit).
Outcome RunDump(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string outFile = (dir.Path() / "zda-dump.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> texts = {ZDA_DUMP_FILE};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  char* environment[] = {nullptr};
  Outcome outcome;
  pid_t child = 0;
  if (posix_spawn(&child, ZDA_DUMP_FILE, &actions, nullptr, argv.data(), environment) == 0) {
    int wait = 0;
    waitpid(child, &wait, 0);
    outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const Bytes out = ReadWhole(outFile);
  outcome.out.assign(out.begin(), out.end());
  return outcome;
}

// One zda-dump run over every file: exit 0 or 1, one JSON document per file, and each document
// tells what the analysis in process tells: a failure with one of the plug-in's English
// messages, or a success whose block, as zda-dump decoded it, has the same size and claims no
// byte past the end of the file.
TEST_F(CorpusRobustnessTest, ZdaDumpAnalysesEveryFile) {
  std::vector<std::string> args = {"--json", "--lang", "en"};
  for (const CorpusFile& file : files_) args.push_back(file.path);
  const Outcome json = RunDump(dir_, args);
  ASSERT_TRUE(json.status == 0 || json.status == 1) << "exit " << json.status;

  const std::uint32_t language = CurrentLanguage();
  std::istringstream lines(json.out);
  std::string line;
  std::size_t index = 0;
  int succeeded = 0;
  int failed = 0;
  while (std::getline(lines, line) && index < files_.size()) {
    const CorpusFile& file = files_[index++];
    SCOPED_TRACE(file.path);
    const CheckedRun run = RunCheckedAnalysis(file.path, file.size);
    const auto document = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << "not JSON: " << line.substr(0, 200);
    EXPECT_EQ(document.value("path", ""), file.path);
    const bool success = document.value("success", false);
    EXPECT_EQ(success, run.succeeded) << line.substr(0, 300);
    if (!success) {
      (void)SelectLanguage(LANGUAGE_ENGLISH);  // only the language chosen matters here
      EXPECT_TRUE(IsFailureMessage(document.value("message", ""))) << line.substr(0, 300);
      (void)SelectLanguage(language);  // only the language chosen matters here
      // zda-dump's own run of the analysis ends with the plug-in's code, and says why.
      ASSERT_TRUE(document["diagnosis"].is_object()) << line.substr(0, 300);
      EXPECT_EQ(document["diagnosis"]["message"], document["message"]);
      EXPECT_EQ(document["diagnosis"]["code"], run.error.code);
      EXPECT_FALSE(document["diagnosis"]["text"].get<std::string>().empty());
      ++failed;
      continue;
    }
    ++succeeded;
    EXPECT_EQ(document.value("blockSize", 0u), run.block.size());
    EXPECT_TRUE(document["coverage"]["beyondEnd"].empty()) << line.substr(0, 300);
  }
  EXPECT_EQ(index, files_.size()) << "fewer documents than files";
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(failed, 0);
}

#endif  // ZDA_DUMP_FILE

}  // namespace
}  // namespace zda::test
