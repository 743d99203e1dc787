// The sample files that seed the fuzz targets and carry the fault sweeps: each is analysed
// whole, and the full TGA file holds every part the TGA analyser knows, so that a sweep over it
// reaches every step.
#include <gtest/gtest.h>

#include <string>

#include "support/analysis_run.h"
#include "support/sample_files.h"

namespace zda::test {
namespace {

TEST(SampleFilesTest, EverySampleIsAnalysedWhole) {
  TempDir dir;
  for (const SampleFile& sample : SampleFiles()) {
    const AnalysisRun run = AnalyzeBytes(dir, sample.name, sample.bytes);
    EXPECT_EQ(run.result, 1) << sample.name << ": code " << run.error.code;
  }
}

TEST(SampleFilesTest, FullTgaHoldsEveryPart) {
  TempDir dir;
  const AnalysisRun run = AnalyzeBytes(dir, "full.tga", FullTga());
  ASSERT_EQ(run.result, 1) << run.error.code;
  for (const char* part :
       {"TGA File Header", "Image ID", "Color map data", "Image Data(commpressed)",
        "Developer Fields", "Directry[1]", "Extension Area", "Scan Line Table",
        "Postage Stamp Image", "Color Correction Table", "Unkown Data", "TGA File Footer"}) {
    EXPECT_EQ(ItemsNamed(run.items, part).size(), 1u) << part;
  }
  const Item data = ItemsNamed(run.items, "Image Data(commpressed)").at(0);
  EXPECT_EQ(data.offset.value_or(0) + data.size.value_or(0), FULL_TGA_IMAGE_END);
}

}  // namespace
}  // namespace zda::test
