// The developer area: the directory's entries and the fields they point to, the limit no part of
// the area may pass, and the pooled entry list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "support/analysis_run.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

constexpr int FIELD = 14;

constexpr std::uint32_t IMAGE_END = SMALL_IMAGE_END;

struct ExpectedItem {
  std::string name;
  int level;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> value;  // kind 0 when present
};

void ExpectItems(const std::vector<Item>& items, const std::vector<ExpectedItem>& expected) {
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(items[i].level, expected[i].level);
    EXPECT_EQ(items[i].offset, expected[i].offset);
    EXPECT_EQ(items[i].size, expected[i].size);
    if (expected[i].value) {
      EXPECT_EQ(items[i].valueKind, 0);
      EXPECT_EQ(ValueNumber(items[i]), *expected[i].value);
    } else {
      EXPECT_FALSE(items[i].valueKind);
    }
  }
}

// The items from the "Developer Fields" title up to (not including) the footer's.
std::vector<Item> DeveloperItems(const std::vector<Item>& items) {
  std::vector<Item> area;
  bool inside = false;
  for (const Item& item : items) {
    if (item.name == "Developer Fields") inside = true;
    if (item.name == "TGA File Footer" || item.name == "Extension Area") inside = false;
    if (inside) area.push_back(item);
  }
  return area;
}

TEST(TgaDeveloperAreaTest, DirectoryEntriesThenFieldsInDirectoryOrder) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t f0 = tga.AppendFill(6, 0xA0);
  const std::uint32_t f1 = tga.AppendFill(9, 0xA1);
  // Listed second field first: the step keeps directory order.
  const std::uint32_t d = tga.AppendDeveloperDirectory({{0x8001, f1, 9}, {0x8002, f0, 6}});
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "dev.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  ExpectItems(DeveloperItems(run.items),
              {
                  {"Developer Fields", 1, std::nullopt, std::nullopt, std::nullopt},
                  {"Number of Tags", FIELD, d, 2, 2},
                  {"Tag[0]", 2, d + 2, 10, std::nullopt},
                  {"Tag Value", FIELD, d + 2, 2, 0x8001},
                  {"Byte Offset", FIELD, d + 4, 4, f1},
                  {"Field Size", FIELD, d + 8, 4, 9},
                  {"Tag[1]", 2, d + 12, 10, std::nullopt},
                  {"Tag Value", FIELD, d + 12, 2, 0x8002},
                  {"Byte Offset", FIELD, d + 14, 4, f0},
                  {"Field Size", FIELD, d + 18, 4, 6},
                  {"Developer Directrys", 1, std::nullopt, std::nullopt, std::nullopt},
                  {"Directry[0]", FIELD, f1, 9, std::nullopt},
                  {"Directry[1]", FIELD, f0, 6, std::nullopt},
              });
  // Nothing labels the fields' bytes, nor the bytes between the image data and the directory.
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
}

TEST(TgaDeveloperAreaTest, EmptyDirectoryHasNoFieldTitle) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t d = tga.AppendDeveloperDirectory({});
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "empty.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  ExpectItems(DeveloperItems(run.items),
              {{"Developer Fields", 1, std::nullopt, std::nullopt, std::nullopt},
               {"Number of Tags", FIELD, d, 2, 0}});
}

// Nothing claims the bytes between the image data and the directory once a footer is found:
// the sequence stays as it is, without an item of its own for them.
TEST(TgaDeveloperAreaTest, BytesBeforeTheDirectoryGetNoItem) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(7, 0xEE);
  const std::uint32_t d = tga.AppendDeveloperDirectory({});
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "gap.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const std::vector<Item> tail(run.items.end() - 7, run.items.end());
  EXPECT_EQ(ItemNames(tail),
            (std::vector<std::string>{"Image Data(RAW data)", "Developer Fields", "Number of Tags",
                                      "TGA File Footer", "Extension area offset",
                                      "Developer directry offset", "Signature"}));
}

TEST(TgaDeveloperAreaTest, UnusualFieldsAreListedWithoutComplaint) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(10);
  const std::uint32_t d = tga.Size();
  // A field of size 0, one overlapping the header, one overlapping the directory itself, and two
  // that overlap each other.
  tga.AppendDeveloperDirectory({{1, 25, 0}, {2, 0, 18}, {3, d, 12}, {4, 21, 5}, {5, 23, 4}});
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "odd.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  const std::pair<std::uint32_t, std::uint32_t> expected[] = {
      {25, 0}, {0, 18}, {d, 12}, {21, 5}, {23, 4}};
  for (int i = 0; i < 5; ++i) {
    const auto field = ItemsNamed(run.items, "Directry[" + std::to_string(i) + "]");
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0].offset, expected[i].first);
    EXPECT_EQ(field[0].size, expected[i].second);
  }
}

// Where the directory may start: not before the image data ends, and before the extension area
// (or the footer when there is none).
struct PlacementRow {
  const char* label;
  std::int64_t directoryShift;  // from the start of the directory as written
  bool withExtensionArea;
  bool directoryAfterArea;  // the directory is written after the extension area
  int code;                 // 0: accepted
};

class TgaDirectoryPlacementTest : public ::testing::TestWithParam<PlacementRow> {};

TEST_P(TgaDirectoryPlacementTest, DirectoryMustLieBetweenImageDataAndLimit) {
  const PlacementRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  std::uint32_t area = 0;
  if (row.withExtensionArea && row.directoryAfterArea) area = tga.AppendExtensionArea({});
  const std::uint32_t d = tga.AppendDeveloperDirectory({});
  if (row.withExtensionArea && !row.directoryAfterArea) area = tga.AppendExtensionArea({});
  tga.AppendFooter(area, static_cast<std::uint32_t>(d + row.directoryShift));
  const AnalysisRun run = AnalyzeBytes(dir, "place.tga", tga.bytes());
  if (row.code == 0) {
    EXPECT_EQ(run.result, 1) << run.error.code;
    EXPECT_EQ(ItemsNamed(run.items, "Number of Tags").size(), 1u);
    return;
  }
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, row.code);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, TgaDirectoryPlacementTest,
    ::testing::Values(PlacementRow{"RightAtImageEnd", 0, false, false, 0},
                      PlacementRow{"OneByteIntoImageData", -1, false, false, 13},
                      PlacementRow{"BeforeExtensionArea", 0, true, false, 0},
                      PlacementRow{"AfterExtensionArea", 0, true, true, 13},
                      PlacementRow{"AtExtensionArea", -495, true, true, 13},
                      PlacementRow{"AtFooter", 2, false, false, 13},
                      // The count word would take its high byte from the
                      // footer or the extension area.
                      PlacementRow{"CountCrossingFooter", 1, false, false, 13},
                      PlacementRow{"CountCrossingExtensionArea", 1, true, false, 13},
                      PlacementRow{"PastFooter", 1000, false, false, 13}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaDeveloperAreaTest, DirectoryAfterAreaIsAcceptedWhenThereIsNoArea) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendExtensionArea({});  // present in the file, but the footer does not point at it
  const std::uint32_t d = tga.AppendDeveloperDirectory({});
  tga.AppendFooter(0, d);
  EXPECT_EQ(AnalyzeBytes(dir, "noarea.tga", tga.bytes()).result, 1);
}

TEST(TgaDeveloperAreaTest, EntryReachingPastTheLimitIsAWrongFormatAfterTheEarlierEntries) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  Bytes directory;
  PutTgaDeveloperDirectory(directory, {{1, 18, 2}, {2, 18, 2}}, 3);  // claims a third entry
  directory.resize(directory.size() + 9);  // nine bytes where the third entry needs ten
  const std::uint32_t d = tga.Append(directory);
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "entry.tga", tga.bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);

  StepHarness harness(dir.Write("entry.tga", tga.bytes()));
  TgaFooterInfo info{};
  info.developerDirectoryOffset = d;
  info.footerOffset = d + static_cast<std::uint32_t>(directory.size());
  info.imageDataEnd = IMAGE_END;
  EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 0);
  const auto items = harness.Items();
  EXPECT_EQ(items.back().name, "Field Size");
  EXPECT_EQ(ItemsNamed(items, "Tag[1]").size(), 1u);
  EXPECT_TRUE(ItemsNamed(items, "Tag[2]").empty());
}

TEST(TgaDeveloperAreaTest, EntryEndingExactlyAtTheLimitIsAccepted) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t d = tga.AppendDeveloperDirectory({{1, 18, 2}});
  const std::uint32_t footer = tga.AppendFooter(0, d);
  ASSERT_EQ(footer, d + 12);
  EXPECT_EQ(AnalyzeBytes(dir, "exact.tga", tga.bytes()).result, 1);
}

// The field limit: the extension area when there is one, else the footer.
struct FieldEndRow {
  const char* label;
  bool withExtensionArea;
  std::int64_t endShift;  // the second field's end relative to the limit
  int code;
};

class TgaFieldEndTest : public ::testing::TestWithParam<FieldEndRow> {};

TEST_P(TgaFieldEndTest, FieldMayEndAtTheLimitButNotPastIt) {
  const FieldEndRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t d = tga.AppendDeveloperDirectory({{1, 20, 4}, {2, 0, 0}});
  const std::uint32_t limitAt = tga.Size();
  const std::uint32_t area = row.withExtensionArea ? tga.AppendExtensionArea({}) : 0;
  tga.AppendFooter(area, d);
  // Patch the second field so that it starts at 22 and ends at limit + shift.
  Bytes bytes = tga.bytes();
  const auto size = static_cast<std::uint32_t>(limitAt + row.endShift - 22);
  const std::size_t entry = d + 2 + 10;
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[entry + 2 + i] = static_cast<std::uint8_t>(22u >> (8 * i));
    bytes[entry + 6 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  const AnalysisRun run = AnalyzeBytes(dir, "end.tga", bytes);
  if (row.code == 0) {
    ASSERT_EQ(run.result, 1) << run.error.code;
    EXPECT_EQ(ItemsNamed(run.items, "Directry[1]").at(0).size, size);
    return;
  }
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, row.code);
  StepHarness harness(dir.Write("end.tga", bytes));
  TgaFooterInfo info{};
  info.developerDirectoryOffset = d;
  info.extensionAreaOffset = area;
  info.footerOffset = static_cast<std::uint32_t>(bytes.size() - TGA_FOOTER_BYTES);
  info.imageDataEnd = IMAGE_END;
  EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 0);
  const auto items = harness.Items();
  EXPECT_EQ(items.back().name, "Directry[0]");
  EXPECT_EQ(ItemsNamed(items, "Developer Directrys").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(FieldEnds, TgaFieldEndTest,
                         ::testing::Values(FieldEndRow{"AtFooter", false, 0, 0},
                                           FieldEndRow{"PastFooter", false, 1, 15},
                                           FieldEndRow{"AtArea", true, 0, 0},
                                           FieldEndRow{"PastArea", true, 1, 15}),
                         [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaDeveloperAreaTest, FieldPassing4GiBIsAWrongDeveloperArea) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t d = tga.AppendDeveloperDirectory({{1, 0xFFFFFFF0u, 0x20}});
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "wrap.tga", tga.bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, PLUGIN_ERR_DEVELOPER_AREA);
}

TEST(TgaDeveloperAreaTest, DirectoryStepWithoutDirectoryWritesNothing) {
  TempDir dir;
  StepHarness harness(dir.Write("none.tga", SmallGreyImage().bytes()));
  TgaFooterInfo info{};
  EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 1);
  EXPECT_TRUE(harness.Items().empty());
}

// A directory the file cuts short (the step is told of a limit beyond the end of the file).
TEST(TgaDeveloperAreaTest, FileEndingInsideTheDirectoryIsAWrongDeveloperArea) {
  Bytes directory;
  PutTgaDeveloperDirectory(directory, {{1, 18, 2}});
  for (std::size_t length = 0; length < directory.size(); ++length) {
    SCOPED_TRACE(length);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    const std::uint32_t d = tga.Append(
        Bytes(directory.begin(), directory.begin() + static_cast<std::ptrdiff_t>(length)));
    StepHarness harness(dir.Write("cut.tga", tga.bytes()));
    TgaFooterInfo info{};
    info.developerDirectoryOffset = d;
    info.footerOffset = d + 100;
    info.imageDataEnd = IMAGE_END;
    EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 0);
    EXPECT_EQ(StepError().code, PLUGIN_ERR_DEVELOPER_AREA);
  }
}

// The entry list takes its nodes in blocks (a block header, then its element array); when
// either cannot be had the step fails with code 2 and gives back all it took.
TEST(TgaDeveloperAreaTest, NoMemoryForTheEntryListIsAnAllocationErrorAndLeaksNothing) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  std::vector<TgaDeveloperEntryFields> entries(12, {1, 18, 2});
  const std::uint32_t d = tga.AppendDeveloperDirectory(entries);
  tga.AppendFooter(0, d);
  const std::string path = dir.Write("alloc.tga", tga.bytes());
  TgaFooterInfo info{};
  info.developerDirectoryOffset = d;
  info.footerOffset = d + 2 + 120;
  info.imageDataEnd = IMAGE_END;
  // Allocations 1 and 2 make the first block of ten nodes, 3 and 4 the second.
  for (long long failAt : {1, 2, 3, 4}) {
    SCOPED_TRACE(failAt);
    StepHarness harness(path);
    std::uint8_t first = 0;  // makes the file's read-ahead block before counting starts
    ASSERT_EQ(harness.file().Read(&first, 1), 1);
    const long long live = platform::seam::Counters().liveAllocations;
    platform::seam::FailAllocationAt(failAt);
    EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 0);
    EXPECT_EQ(StepError().table, MessageTable::PLUGIN);
    EXPECT_EQ(StepError().code, PLUGIN_ERR_ALLOCATION);
    EXPECT_EQ(platform::seam::Counters().liveAllocations, live);
    const int written = failAt <= 2 ? 0 : 10;
    EXPECT_EQ(ItemsNamed(harness.Items(), "Tag[" + std::to_string(written) + "]").size(), 1u);
  }
}

TEST(TgaDeveloperAreaTest, StreamOutOfMemoryFailsWithTheStreamsCode) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t d = tga.AppendDeveloperDirectory({{1, 18, 2}});
  tga.AppendFooter(0, d);
  StepHarness harness(dir.Write("stream.tga", tga.bytes()));
  TgaFooterInfo info{};
  info.developerDirectoryOffset = d;
  info.footerOffset = d + 12;
  info.imageDataEnd = IMAGE_END;
  // A full first chunk: the title needs the stream's next chunk, which cannot be had.
  const Bytes filler(SF_CHUNK_SIZE, 0);
  ASSERT_EQ(harness.context().stream->Write(SF_CHUNK_SIZE, filler.data()), 2000);
  platform::seam::FailAllocationAt(1, true);
  EXPECT_EQ(Answer(ReadDeveloperArea(harness.context(), harness.file(), 1, info)), 0);
  EXPECT_EQ(StepError().table, MessageTable::STREAM);
  EXPECT_EQ(StepError().code, SF_ERR_ALLOCATION);
}

TEST(TgaDeveloperAreaTest, LargestDirectoryIsListedWhole) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  std::vector<TgaDeveloperEntryFields> entries(65535);
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    entries[i] = {static_cast<std::uint16_t>(i), i % 20, 1};
  }
  const std::uint32_t d = tga.AppendDeveloperDirectory(entries);
  tga.AppendFooter(0, d);
  const AnalysisRun run = AnalyzeBytes(dir, "big.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  EXPECT_EQ(ValueNumber(ItemsNamed(run.items, "Number of Tags").at(0)), 65535u);
  EXPECT_EQ(ItemsNamed(run.items, "Tag Value").size(), 65535u);
  const auto last = ItemsNamed(run.items, "Directry[65534]");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].offset, 65534u % 20);
}

}  // namespace
}  // namespace zda::test
