// The fuzz builds' platform layer (files served from memory by crt_file_memory.cpp, memory from
// the arena of allocation_arena.cpp) must not change what an analysis finds. This binary links
// the plug-in code with that layer and loads the shipped plug-in, which reads the disk and
// allocates from the free store: every seed of the analysis fuzzer, whole and cut short, is
// analysed by both under the same path, in both languages, and the blocks, reports and messages
// must be equal.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin/plugin.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "platform/memory_files.h"
#include "plugin/exports.h"
#include "support/sample_files.h"
#include "support/temp_files.h"

namespace zda::test {
namespace {

// The in-process analysis of bytes served from memory, shaped like the host's.
dump::Analysis AnalyzeFromMemory(const std::string& path, const Bytes& bytes) {
  platform::ServeFromMemory(path.c_str(), bytes.data(), bytes.size());
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  const DWORD size = ZDA_GetHeadAnalyzedData(path.c_str(), &data, nullptr, 0, 0, &report);
  platform::StopServingFromMemory();
  dump::Analysis analysis;
  if (size == 0) {
    std::array<char, dump::MESSAGE_BUFFER_SIZE> message{};
    ZDA_GetLastErrMsg(message.data());
    analysis.message = message.data();
    return analysis;
  }
  analysis.success = true;
  const auto* block = static_cast<const std::uint8_t*>(LocalLock(data));
  analysis.block.assign(block, block + size);
  LocalUnlock(data);
  LocalFree(data);
  if (report != nullptr) {
    analysis.report = static_cast<const char*>(LocalLock(report));
    LocalUnlock(report);
    LocalFree(report);
  }
  return analysis;
}

struct Case {
  std::string name;
  Bytes bytes;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Each seed whole and cut at the places where the analysers decide: inside the header, at its
// end, in the middle and one byte short of the end.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const SampleFile& sample : SampleFiles()) {
    cases.push_back({sample.name, sample.bytes});
    const std::size_t size = sample.bytes.size();
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{7}, std::size_t{18}, size / 2, size - 1}) {
      if (cut >= size) continue;
      cases.push_back({sample.name + " cut at " + std::to_string(cut),
                       Bytes(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(cut))});
    }
  }
  return cases;
}

class MemoryFileLayer : public testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    plugin_ = dump::Plugin::Load(ZDA_PLUGIN_FILE, &reason).release();
    ASSERT_NE(plugin_, nullptr) << reason;
  }
  static void TearDownTestSuite() {
    delete plugin_;
    plugin_ = nullptr;
  }
  static dump::Plugin* plugin_;
};

dump::Plugin* MemoryFileLayer::plugin_ = nullptr;

TEST_P(MemoryFileLayer, AnalysesAsTheDiskDoes) {
  ASSERT_NE(plugin_, nullptr);
  const TempDir dir;
  // Both read the file under the same path, so that the file-name item and the report agree.
  const std::string path =
      dir.Write(GetParam().name.substr(0, GetParam().name.find(' ')), GetParam().bytes);
  for (const std::uint32_t language : {dump::LANGUAGE_JAPANESE, dump::LANGUAGE_ENGLISH}) {
    SCOPED_TRACE(language == dump::LANGUAGE_ENGLISH ? "English" : "Japanese");
    plugin_->SetLanguage(language);
    ASSERT_EQ(ZDA_SetLanguage(language), 1);
    const dump::Analysis disk = plugin_->Analyze(path, true);
    const dump::Analysis memory = AnalyzeFromMemory(path, GetParam().bytes);
    EXPECT_EQ(memory.success, disk.success);
    EXPECT_EQ(memory.message, disk.message);
    EXPECT_EQ(memory.block, disk.block);
    EXPECT_EQ(memory.report, disk.report);
    EXPECT_EQ(platform::seam::Counters().openHandles, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(SeedsWholeAndCut, MemoryFileLayer, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& tested) {
                           std::string name;
                           for (const char c : tested.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// What the layer itself answers, call by call, as the POSIX calls answer for a file of 10 bytes.
TEST(MemoryFileCalls, AnswerAsAFileOfTheSameSize) {
  const Bytes bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  platform::ServeFromMemory("ten", bytes.data(), bytes.size());
  EXPECT_EQ(platform::OpenForReading("eleven"), -1);
  EXPECT_EQ(platform::OpenForReading(nullptr), -1);
  const int handle = platform::OpenForReading("ten");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(platform::seam::Counters().openHandles, 1);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(platform::ReadHandle(handle, buffer.data(), 4), 4);
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(platform::TellHandle(handle), 4);
  EXPECT_EQ(platform::SeekHandle(handle, -2, platform::SEEK_FROM_END), 8);
  EXPECT_EQ(platform::ReadHandle(handle, buffer.data(), 16), 2);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(platform::ReadHandle(handle, buffer.data(), 16), 0);
  EXPECT_EQ(platform::SeekHandle(handle, 20, platform::SEEK_FROM_START), 20);
  EXPECT_EQ(platform::ReadHandle(handle, buffer.data(), 1), 0);
  EXPECT_EQ(platform::SeekHandle(handle, -21, platform::SEEK_FROM_CURRENT), -1);
  EXPECT_EQ(platform::TellHandle(handle), 20);
  EXPECT_EQ(platform::SeekHandle(handle, INT64_MAX, platform::SEEK_FROM_END), -1);
  platform::CloseFile(handle);
  EXPECT_EQ(platform::seam::Counters().openHandles, 0);
  EXPECT_EQ(platform::ReadHandle(handle, buffer.data(), 1), -1);
  platform::StopServingFromMemory();
  EXPECT_EQ(platform::OpenForReading("ten"), -1);
}

}  // namespace
}  // namespace zda::test
