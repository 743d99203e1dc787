// The deepest base level each TGA step accepts. A step's groups sit one level below its base at
// most, and no group may reach the fields' level 14: the header and the developer area, whose
// groups go one level down, accept 12; the footer and the extension area, which write at their
// base level only, accept 13. One level deeper, the step refuses before it reads or writes
// anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/failure.h"
#include "error/last_error.h"
#include "platform/fault_seam.h"
#include "stream/item_records.h"
#include "support/analysis_run.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

struct LevelRow {
  const char* label;
  Bytes file;
  Status (*step)(StepHarness& harness, int level);
  int deepest;            // the deepest base level accepted
  const char* structure;  // what the refusal's reason names
};

void PrintTo(const LevelRow& row, std::ostream* out) {
  *out << row.label;
}

// Every part a SmallGreyImage can be followed by: a developer directory at 20 with one entry,
// the extension area at 32, the footer at 527.
Bytes FileWithBothAreas() {
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t directory = tga.AppendDeveloperDirectory({{1, 18, 2}});
  const std::uint32_t area = tga.AppendExtensionArea({});
  tga.AppendFooter(area, directory);
  return tga.bytes();
}

// The sequence, whose first step is the header's: at the deepest level, every later step runs
// at it too.
Status Sequence(StepHarness& harness, int level) {
  return AnalyzeTga(harness.context(), harness.file(), level, harness.context().fileSize);
}

Status Footer(StepHarness& harness, int level) {
  TgaFooterInfo info{};
  info.imageDataEnd = SMALL_IMAGE_END;
  return ReadTgaFooter(harness.context(), harness.file(), level, info);
}

// The footer's positions in FileWithBothAreas.
TgaFooterInfo BothAreasInfo(StepHarness& harness) {
  TgaFooterInfo info{};
  info.developerDirectoryOffset = SMALL_IMAGE_END;
  info.extensionAreaOffset = SMALL_IMAGE_END + 2 + TGA_DEVELOPER_ENTRY_BYTES;
  info.imageDataEnd = SMALL_IMAGE_END;
  info.footerOffset = harness.context().fileSize - TGA_FOOTER_BYTES;
  return info;
}

Status DeveloperArea(StepHarness& harness, int level) {
  return ReadDeveloperArea(harness.context(), harness.file(), level, BothAreasInfo(harness));
}

Status ExtensionArea(StepHarness& harness, int level) {
  TgaFooterInfo info = BothAreasInfo(harness);
  return ReadExtensionArea(harness.context(), harness.file(), level, info);
}

// A footer that points at no area: the footer step alone decides its limit.
Bytes FooterOnly() {
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFooter(0, 0);
  return tga.bytes();
}

class TgaLevelLimitTest : public ::testing::TestWithParam<LevelRow> {};

TEST_P(TgaLevelLimitTest, OneLevelBelowTheDeepestIsRefusedBeforeAnyReadOrItem) {
  const LevelRow& row = GetParam();
  TempDir dir;
  StepHarness harness(dir.Write("level.tga", row.file));
  const Status status = row.step(harness, row.deepest + 1);
  ASSERT_FALSE(status.ok());
  const Failure& failure = status.failure();
  EXPECT_EQ(failure.table, MessageTable::PLUGIN);
  EXPECT_EQ(failure.code, PLUGIN_ERR_LEVEL);
  EXPECT_EQ(failure.reason.id, ReasonId::LEVEL_TOO_DEEP);
  EXPECT_STREQ(failure.reason.structure, row.structure);
  EXPECT_EQ(failure.reason.values[0], row.deepest + 1);
  EXPECT_EQ(failure.reason.values[1], row.deepest);
  EXPECT_EQ(platform::seam::Counters().readCount, 0);
  EXPECT_EQ(platform::seam::Counters().seekCount, 0);
  EXPECT_TRUE(harness.Items().empty());
}

TEST_P(TgaLevelLimitTest, AtTheDeepestTheStepWritesFromThereDownToLevel13) {
  const LevelRow& row = GetParam();
  TempDir dir;
  StepHarness harness(dir.Write("level.tga", row.file));
  const Status status = row.step(harness, row.deepest);
  ASSERT_TRUE(status.ok()) << status.failure().code;
  const std::vector<Item> items = harness.Items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().level, row.deepest);
  int deepestGroup = 0;
  for (const Item& item : items) {
    EXPECT_GE(item.level, row.deepest) << item.name;
    EXPECT_LE(item.level, LEVEL_FIELD) << item.name;
    if (!item.levelMark && item.level < LEVEL_FIELD) {
      deepestGroup = std::max(deepestGroup, item.level);
    }
  }
  EXPECT_EQ(deepestGroup, LEVEL_FIELD - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TgaLevelLimitTest,
    ::testing::Values(
        LevelRow{"Header", FileWithBothAreas(), Sequence, 12, "TGA File Header"},
        LevelRow{"Footer", FooterOnly(), Footer, 13, "TGA File Footer"},
        LevelRow{"DeveloperArea", FileWithBothAreas(), DeveloperArea, 12, "Developer Fields"},
        LevelRow{"ExtensionArea", FileWithBothAreas(), ExtensionArea, 13, "Extension Area"}),
    [](const auto& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace zda::test
