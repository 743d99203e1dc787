// A host may call the plug-in from several threads at once. The plug-in that ships, loaded as a
// host loads it, serialises its analyses: each call returns the block of its own file, whatever
// the other threads analyse meanwhile.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/sample_files.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using GetHeadAnalyzedData = std::uint32_t (*)(const char*, void**, void*, std::uint32_t,
                                              std::uint32_t, void**);
using LocalLock = void* (*)(void*);
using LocalUnlock = int (*)(void*);
using LocalFree = void* (*)(void*);

struct Plugin {
  void* library = nullptr;
  GetHeadAnalyzedData analyze = nullptr;
  LocalLock lock = nullptr;
  LocalUnlock unlock = nullptr;
  LocalFree free = nullptr;

  // The block of one analysis and the size the export returned; empty on failure.
  Bytes Analyze(const std::string& path, std::uint32_t* size) const {
    void* data = nullptr;
    void* report = nullptr;
    *size = analyze(path.c_str(), &data, nullptr, 0, 0, &report);
    Bytes block;
    if (data != nullptr) {
      const auto* bytes = static_cast<const std::uint8_t*>(lock(data));
      block.assign(bytes, bytes + *size);
      unlock(data);
      free(data);
    }
    if (report != nullptr) free(report);
    return block;
  }
};

// A file whose analysis takes a while: a developer directory of many entries, each written as
// five items, so that analyses on other threads overlap it.
Bytes LongDirectory(std::uint16_t entries) {
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t field = tga.AppendFill(16);
  std::vector<TgaDeveloperEntryFields> directory(entries, {1, field, 16});
  const std::uint32_t at = tga.AppendDeveloperDirectory(directory);
  tga.AppendFooter(0, at);
  return tga.bytes();
}

template <typename Function>
Function Export(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

TEST(PluginThreadsTest, AnalysesFromSeveralThreadsEachReturnTheirOwnBlock) {
  Plugin plugin;
  plugin.library = dlopen(ZDA_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin.library, nullptr) << dlerror();
  plugin.analyze = Export<GetHeadAnalyzedData>(plugin.library, "ZDA_GetHeadAnalyzedData");
  plugin.lock = Export<LocalLock>(plugin.library, "LocalLock");
  plugin.unlock = Export<LocalUnlock>(plugin.library, "LocalUnlock");
  plugin.free = Export<LocalFree>(plugin.library, "LocalFree");
  ASSERT_TRUE(plugin.analyze && plugin.lock && plugin.unlock && plugin.free);

  // Files of both formats and of different sizes, each with the block one thread alone gets.
  TempDir dir;
  std::vector<SampleFile> files = SampleFiles();
  files.push_back({"directory.tga", LongDirectory(3000)});
  std::vector<std::string> paths;
  std::vector<Bytes> expected;
  for (const SampleFile& sample : files) {
    paths.push_back(dir.Write(sample.name, sample.bytes));
    std::uint32_t size = 0;
    expected.push_back(plugin.Analyze(paths.back(), &size));
    ASSERT_FALSE(expected.back().empty()) << sample.name;
  }

  constexpr int THREADS = 4;
  constexpr int ROUNDS = 40;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) {
        // Every other call analyses the long file, the others walk the rest from each
        // thread's own place, so that long and short analyses overlap.
        const std::size_t file =
            round % 2 == 0 ? paths.size() - 1
                           : (static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(round)) %
                                 paths.size();
        std::uint32_t size = 0;
        const Bytes block = plugin.Analyze(paths[file], &size);
        if (block != expected[file] || size != expected[file].size()) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  dlclose(plugin.library);
}

}  // namespace
}  // namespace zda::test
