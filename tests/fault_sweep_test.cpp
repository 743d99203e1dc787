// Faults injected across whole analyses of the sample files: each allocation in turn fails, a
// read error hits each byte of the file in turn, each seek in turn fails. Every run must keep
// every promise to the host (support/analysis_checks.h) and end either with the code that names
// the fault or with exactly the block of the fault-free analysis.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "stream/sf_stream.h"
#include "support/analysis_checks.h"
#include "support/sample_files.h"

namespace zda::test {
namespace {

// Three seeks measure the file, the fourth goes to its signature, the fifth back to its start.
constexpr long long SEEKS_BEFORE_ANALYSER = 4;

class FaultSweepTest : public ::testing::TestWithParam<SampleFile> {
 protected:
  void SetUp() override {
    platform::seam::FailAllocationAt(0);
    platform::seam::ResetFaults();
    path_ = dir_.Write(GetParam().name, GetParam().bytes);
    const CheckedRun clean = Run();
    ASSERT_TRUE(clean.succeeded) << "code " << clean.error.code;
    ASSERT_TRUE(clean.violations.empty()) << JoinViolations(clean.violations);
    cleanBlock_ = clean.block;
    allocations_ = platform::seam::Counters().allocationAttempts;
    seeks_ = platform::seam::Counters().seekCount;
  }
  void TearDown() override {
    platform::seam::FailAllocationAt(0);
    platform::seam::ResetFaults();
  }

  CheckedRun Run(bool faultsInjected = false) {
    CheckOptions options;
    options.faultsInjected = faultsInjected;
    return RunCheckedAnalysis(path_, GetParam().bytes.size(), options);
  }

  // A run under a fault: its promises kept, and either the clean block or a failure whose
  // code is among the expected ones (table, code).
  void ExpectCleanEnd(const CheckedRun& run, const std::set<std::pair<MessageTable, int>>& codes,
                      const std::string& fault) {
    SCOPED_TRACE(fault);
    EXPECT_TRUE(run.violations.empty()) << JoinViolations(run.violations);
    if (run.succeeded) {
      EXPECT_EQ(run.block, cleanBlock_) << "a fault changed the block";
      return;
    }
    EXPECT_TRUE(codes.count({run.error.table, run.error.code}))
        << "table " << static_cast<int>(run.error.table) << " code " << run.error.code;
  }

  bool IsSunRaster() const { return GetParam().name.ends_with(".ras"); }

  TempDir dir_;
  std::string path_;
  Bytes cleanBlock_;
  long long allocations_ = 0;
  long long seeks_ = 0;
};

TEST_P(FaultSweepTest, EveryAllocationFailureEndsWithAnAllocationCode) {
  ASSERT_GT(allocations_, 3);
  int failures = 0;
  for (long long failAt = 1; failAt <= allocations_ + 1; ++failAt) {
    platform::seam::FailAllocationAt(failAt);
    const CheckedRun run = Run(true);
    platform::seam::FailAllocationAt(0);
    ExpectCleanEnd(
        run,
        {{MessageTable::PLUGIN, PLUGIN_ERR_ALLOCATION}, {MessageTable::STREAM, SF_ERR_ALLOCATION}},
        "allocation " + std::to_string(failAt));
    if (!run.succeeded) ++failures;
  }
  EXPECT_GT(failures, 0);
}

TEST_P(FaultSweepTest, AReadErrorAtEveryByteEndsWithTheStreamCode) {
  const std::size_t size = GetParam().bytes.size();
  const std::size_t headerBytes = IsSunRaster() ? 32 : 18;
  for (std::size_t at = 0; at < size; ++at) {
    platform::seam::ResetFaults();
    platform::seam::Counters().failReadAt = static_cast<std::int64_t>(at);
    const CheckedRun run = Run(true);
    platform::seam::ResetFaults();
    // The signature test reads the first four bytes; when it cannot, the file is no Sun
    // raster, and a .ras name then makes it an unrecognised format.
    std::set<std::pair<MessageTable, int>> codes = {{MessageTable::PLUGIN, PLUGIN_ERR_STREAM}};
    if (at < 4 && IsSunRaster()) codes.insert({MessageTable::PLUGIN, PLUGIN_ERR_FORMAT});
    ExpectCleanEnd(run, codes, "read error at byte " + std::to_string(at));
    if (at < headerBytes) {
      EXPECT_FALSE(run.succeeded) << "header byte " << at << " not read";
    }
  }
}

TEST_P(FaultSweepTest, EverySeekFailureEndsWithTheSeekCode) {
  ASSERT_GT(seeks_, 3);
  for (long long nth = 1; nth <= seeks_ + 1; ++nth) {
    platform::seam::ResetFaults();
    platform::seam::Counters().failSeekAt = nth;
    const CheckedRun run = Run(true);
    platform::seam::ResetFaults();
    // A file whose size cannot be measured, or whose signature cannot be looked at, is no
    // format the driver recognises; every later seek is the analysers' and fails with code 5.
    const int code = nth <= SEEKS_BEFORE_ANALYSER ? PLUGIN_ERR_FORMAT : PLUGIN_ERR_FILE_READ;
    ExpectCleanEnd(run, {{MessageTable::PLUGIN, code}}, "seek " + std::to_string(nth));
  }
}

// The signature test reads the first four bytes and seeks back to the first byte. Should that
// seek fail, the analysers would take their headers four bytes too late and describe bytes
// past the end of the file; the analysis ends with the seek code instead.
TEST(SignatureSeekTest, AFailedSeekBackToTheFirstByteEndsWithTheSeekCode) {
  TempDir dir;
  for (const SampleFile& sample : SampleFiles()) {
    SCOPED_TRACE(sample.name);
    platform::seam::ResetFaults();
    platform::seam::Counters().failSeekAt = SEEKS_BEFORE_ANALYSER + 1;
    const CheckedRun run =
        RunCheckedAnalysis(dir.Write(sample.name, sample.bytes), sample.bytes.size());
    platform::seam::ResetFaults();
    EXPECT_TRUE(run.violations.empty()) << JoinViolations(run.violations);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.error.table, MessageTable::PLUGIN);
    EXPECT_EQ(run.error.code, PLUGIN_ERR_FILE_READ);
  }
}

std::string SampleName(const ::testing::TestParamInfo<SampleFile>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, FaultSweepTest, ::testing::ValuesIn(SampleFiles()),
                         SampleName);

}  // namespace
}  // namespace zda::test
