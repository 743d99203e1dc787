// Real TGA files from public test suites, when the corpus is present: every well-formed file is
// analysed, and its parts land where the corpus catalogue (SOURCES.md, read from each file's
// bytes by an independent script) says they are. Malformed files fail cleanly or pass.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "error/last_error.h"
#include "support/analysis_run.h"

namespace zda::test {
namespace {

struct CorpusEntry {
  std::string file;       // relative to the corpus directory
  std::string structure;  // the catalogue's structure note
  bool malformed = false;
};

std::vector<CorpusEntry> TgaCorpusEntries() {
  std::vector<CorpusEntry> entries;
  std::ifstream catalogue(std::filesystem::path(ZDA_CORPUS_DIR) / "SOURCES.md");
  const std::regex row(R"(^\| `([^`]+)` \|[^|]*\|[^|]*\|[^|]*\|[^|]*\| (TGA type[^|]*)\|)");
  std::string line;
  while (std::getline(catalogue, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    CorpusEntry entry{match[1], match[2]};
    entry.malformed = entry.file.find("/malformed/") != std::string::npos;
    // Files the source suite keeps switched off (renamed *.disabled) are no .tga files.
    std::string extension = std::filesystem::path(entry.file).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".tga") entries.push_back(entry);
  }
  return entries;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Range(const std::string& note,
                                                             const std::string& what) {
  std::smatch match;
  if (!std::regex_search(note, match, std::regex(what + R"( @(\d+)\.\.(\d+))"))) {
    return std::nullopt;
  }
  return std::make_pair(std::stoull(match[1]), std::stoull(match[2]));
}

std::optional<std::uint64_t> Number(const std::string& note, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(note, match, std::regex(pattern))) return std::nullopt;
  return std::stoull(match[1]);
}

class TgaCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::filesystem::path(ZDA_CORPUS_DIR) / "SOURCES.md")) {
      GTEST_SKIP() << "no corpus";
    }
  }
};

TEST_F(TgaCorpusTest, WellFormedFilesMatchTheCatalogue) {
  int checked = 0;
  for (const CorpusEntry& entry : TgaCorpusEntries()) {
    if (entry.malformed) continue;
    SCOPED_TRACE(entry.file);
    const AnalysisRun run =
        AnalyzePath((std::filesystem::path(ZDA_CORPUS_DIR) / entry.file).string());
    ASSERT_EQ(run.result, 1) << "code " << run.error.code << ": " << entry.structure;
    ++checked;
    const std::string& note = entry.structure;
    const std::uint64_t fileSize =
        std::filesystem::file_size(std::filesystem::path(ZDA_CORPUS_DIR) / entry.file);
    std::uint64_t dataEnd = 18;
    if (const auto data = Range(note, "image data")) {
      dataEnd = data->second;
      const bool rle = note.find(" RLE;") != std::string::npos;
      const auto items =
          ItemsNamed(run.items, rle ? "Image Data(commpressed)" : "Image Data(RAW data)");
      ASSERT_EQ(items.size(), 1u) << note;
      EXPECT_EQ(items[0].offset, data->first);
      EXPECT_EQ(items[0].size, data->second - data->first);
    }
    // A footer is looked for only in whole after the image data: the catalogue also reports one
    // whose bytes overlap the image data's last bytes.
    const bool footer = note.find("TGA2 footer") != std::string::npos && fileSize - dataEnd >= 26;
    EXPECT_EQ(ItemsNamed(run.items, "TGA File Footer").size(), footer ? 1u : 0u);
    if (const auto id = Number(note, R"(ID len (\d+))"); id && *id > 0) {
      EXPECT_EQ(ItemsNamed(run.items, "Image ID").at(0).size, *id);
    }
    const auto extension = Number(note, R"(ext=(\d+))");
    EXPECT_EQ(ItemsNamed(run.items, "Extension Area").size(), extension && *extension ? 1u : 0u);
    if (const auto tags = Number(note, R"(dev dir (\d+) tag)")) {
      EXPECT_EQ(ItemsNamed(run.items, "Tag Value").size(), *tags);
    }
    if (const auto stamp = Number(note, R"(stamp @(\d+))")) {
      EXPECT_EQ(ItemsNamed(run.items, "Postage Stamp Image").at(0).offset, *stamp);
    }
    if (const auto table = Number(note, R"(scanline-table @(\d+))")) {
      EXPECT_EQ(ItemsNamed(run.items, "Scan Line Table").at(0).offset, *table);
    }
  }
  EXPECT_GT(checked, 50);
}

// Broken files from fuzzers and regression suites end in a TGA step's code, or pass.
TEST_F(TgaCorpusTest, MalformedFilesFailCleanly) {
  const std::set<int> tgaCodes = {PLUGIN_ERR_STREAM,         PLUGIN_ERR_FILE_READ,
                                  PLUGIN_ERR_FORMAT,         PLUGIN_ERR_TGA_HEADER,
                                  PLUGIN_ERR_TGA_FOOTER,     PLUGIN_ERR_IMAGE_DATA,
                                  PLUGIN_ERR_DEVELOPER_AREA, PLUGIN_ERR_EXTENSION_AREA};
  for (const CorpusEntry& entry : TgaCorpusEntries()) {
    if (!entry.malformed) continue;
    SCOPED_TRACE(entry.file);
    const AnalysisRun run =
        AnalyzePath((std::filesystem::path(ZDA_CORPUS_DIR) / entry.file).string());
    if (run.result == 1) continue;
    EXPECT_EQ(run.error.table, MessageTable::PLUGIN);
    EXPECT_TRUE(tgaCodes.count(run.error.code)) << run.error.code;
    EXPECT_EQ(analyzerContext.stream, nullptr);
  }
}

}  // namespace
}  // namespace zda::test
