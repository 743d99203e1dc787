// The footer step: recognising the 26 bytes that end a TGA 2.0 file, the footer's items, and
// leaving a file without a footer untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "support/analysis_run.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

// Checks how the end of a file is read: whether its last 26 bytes are a footer, which items that
// gives, and what becomes of them otherwise. Tests of the step alone use FooterStep, which sets
// the file position and the footer info as the image data would have left them; the others analyse
// a whole file and look at the reported items. The step answers 1 with or without a footer, and
// info.footerOffset tells the two apart, being 0 for none.
constexpr int FIELD = 14;

constexpr std::uint32_t IMAGE_END = SMALL_IMAGE_END;

// The footer step run on its own, from the end of the image data.
struct FooterStep {
  // The seek comes before ResetFaults so that it does not count in the seekCount a test reads
  // after Run. Faults have to be armed after construction, as the reset would clear them.
  explicit FooterStep(const std::string& path) : harness(path) {
    (void)harness.file().Seek(
        IMAGE_END, platform::SEEK_FROM_START);  // the steps that follow check the position
    info.imageDataEnd = IMAGE_END;
    platform::seam::ResetFaults();
  }
  int Run() { return Answer(ReadTgaFooter(harness.context(), harness.file(), 1, info)); }
  StepHarness harness;
  TgaFooterInfo info{};
};

// The boundary case: exactly 26 bytes follow the image data. They divide into two 4-byte offsets
// at 0 and 4 and an 18-byte signature at 8.
TEST(TgaFooterTest, FooterRightAfterTheImageDataGivesFourItems) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t footerAt = tga.AppendFooter(0, 0);
  ASSERT_EQ(footerAt, IMAGE_END);
  FooterStep step(dir.Write("f.tga", tga.bytes()));
  ASSERT_EQ(step.Run(), 1);
  EXPECT_EQ(step.info.footerOffset, step.info.imageDataEnd);
  const auto items = step.harness.Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"TGA File Footer", "Extension area offset",
                                                        "Developer directry offset", "Signature"}));
  EXPECT_EQ(items[0].level, 1);
  EXPECT_EQ(items[0].offset, footerAt);
  EXPECT_EQ(items[0].size, 26u);
  EXPECT_FALSE(items[0].valueKind);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(items[i].level, FIELD);
    EXPECT_EQ(items[i].offset, footerAt + 4 * (i - 1));
    EXPECT_EQ(items[i].size, 4u);
    EXPECT_EQ(items[i].valueKind, 3);
    EXPECT_EQ(ValueNumber(items[i]), 0u);
  }
  EXPECT_EQ(items[3].level, FIELD);
  EXPECT_EQ(items[3].offset, footerAt + 8);
  EXPECT_EQ(items[3].size, 18u);
  EXPECT_EQ(items[3].valueKind, 1);
  EXPECT_EQ(ValueText(items[3]), TgaSignature());
}

TEST(TgaFooterTest, FooterOffsetsAreShownAsStored) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  // The filler pushes the area's offset beyond one byte, so a wrong byte order would change the
  // number shown.
  tga.AppendFill(600);
  const std::uint32_t area = tga.AppendExtensionArea({});
  const std::uint32_t footerAt = tga.AppendFooter(area, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "offsets.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const auto offsetItems = ItemsNamed(run.items, "Extension area offset");
  ASSERT_EQ(offsetItems.size(), 1u);
  EXPECT_EQ(ValueNumber(offsetItems[0]), area);
  EXPECT_EQ(offsetItems[0].offset, footerAt);
  EXPECT_EQ(run.items.back().name, "Signature");
}

struct SignatureRow {
  const char* label;
  std::string signature;
  bool recognised;
};

class TgaSignatureTest : public ::testing::TestWithParam<SignatureRow> {};

// The stated offsets lie far beyond this small file, which makes recognition visible: a recognised
// footer leads to an error, while otherwise the run succeeds and reports the 26 bytes as one
// unknown item.
TEST_P(TgaSignatureTest, OnlyTheFirstElevenBytesDecide) {
  const SignatureRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFooter(0x11223344, 0x55667788, row.signature);  // offsets that would fail if used
  const AnalysisRun run = AnalyzeBytes(dir, "sig.tga", tga.bytes());
  ASSERT_EQ(run.result, row.recognised ? 0 : 1);
  if (row.recognised) {
    // The footer was taken as one: its offsets were followed (and found wrong).
    EXPECT_EQ(run.error.code, PLUGIN_ERR_TGA_FOOTER);
    return;
  }
  const auto unknown = ItemsNamed(run.items, "Unkown Data");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].offset, IMAGE_END);
  EXPECT_EQ(unknown[0].size, 26u);
  EXPECT_TRUE(ItemsNamed(run.items, "TGA File Footer").empty());
}

// The deciding bytes are "TRUEVISION-", compared with case. AnySevenBytesAfter keeps them and
// passes, BlankForHyphen differs only in the eleventh, and TooShort has just ten letters.
INSTANTIATE_TEST_SUITE_P(
    Signatures, TgaSignatureTest,
    ::testing::Values(SignatureRow{"Standard", TgaSignature(), true},
                      SignatureRow{"AnySevenBytesAfter", "TRUEVISION-\xFF\x01zzzzz", true},
                      SignatureRow{"LowerCase", "truevision-XFILE.", false},
                      SignatureRow{"BlankForHyphen", "TRUEVISION XFILE.", false},
                      SignatureRow{"TooShort", "TRUEVISION", false},
                      SignatureRow{"Zeros", "", false}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaFooterTest, LastBytesThatAreNoFooterLeaveEverythingAsItWas) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFooter(0x100, 0x200, "TRUEVISION.XFILE.");
  FooterStep step(dir.Write("nofooter.tga", tga.bytes()));
  ASSERT_EQ(step.Run(), 1);
  EXPECT_EQ(step.info.footerOffset, 0u);
  // The step had to look at the end of the file, so it must put the position back for the steps
  // that follow.
  EXPECT_EQ(step.harness.file().Tell(), IMAGE_END);
  EXPECT_TRUE(step.harness.Items().empty());
}

TEST(TgaFooterTest, FewerThan26BytesAfterTheImageAreNotRead) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(25, 'T');
  const std::string path = dir.Write("25.tga", tga.bytes());
  {
    FooterStep step(path);
    // The step must decide from the count alone: 25 is less than 26, so neither a read nor a seek
    // may happen.
    platform::seam::Counters().failReadAt = IMAGE_END;  // any read of those bytes would fail
    ASSERT_EQ(step.Run(), 1);
    EXPECT_EQ(platform::seam::Counters().seekCount, 0);
    EXPECT_EQ(step.info.footerOffset, 0u);
    EXPECT_EQ(step.harness.file().Tell(), IMAGE_END);
  }
  const AnalysisRun run = AnalyzeBytes(dir, "25.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  ASSERT_EQ(ItemsNamed(run.items, "Unkown Data").size(), 1u);
  EXPECT_EQ(run.items.back().size, 25u);
}

TEST(TgaFooterTest, TwentyByteFileHasNoFooterAndNoError) {
  TempDir dir;
  const AnalysisRun run = AnalyzeBytes(dir, "20.tga", SmallGreyImage().bytes());
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(run.items.back().name, "Image Data(RAW data)");
}

TEST(TgaFooterTest, FooterWithoutAreasCallsNeitherAreaStep) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(40);
  tga.AppendFooter(0, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "plain2.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  // The image data and the footer's four items. An item from an area step in between would push
  // the image data out of these five.
  const std::vector<Item> tail(run.items.end() - 5, run.items.end());
  EXPECT_EQ(ItemNames(tail), (std::vector<std::string>{"Image Data(RAW data)", "TGA File Footer",
                                                       "Extension area offset",
                                                       "Developer directry offset", "Signature"}));
  // Once a footer is found nothing else claims the bytes before it.
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
}

// A file size larger than the file puts the footer where the file ends too early; the field
// that comes up short fails with code 13.
TEST(TgaFooterTest, FileEndingInsideAFooterFieldIsAWrongFooter) {
  // The footer is sought 26 bytes before the enlarged size, so surplus bytes too late. With 2 the
  // signature has 16 of its 18 bytes, with 20 the second offset has 2 of 4, with 24 the first
  // does, and from 26 on nothing is left.
  for (std::uint32_t surplus : {2u, 10u, 20u, 24u, 26u, 40u}) {
    SCOPED_TRACE(surplus);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    tga.AppendFooter(0, 0);
    FooterStep step(dir.Write("cut.tga", tga.bytes()));
    step.harness.context().fileSize += surplus;
    EXPECT_EQ(step.Run(), 0);
    EXPECT_EQ(StepError().code, PLUGIN_ERR_TGA_FOOTER);
    EXPECT_TRUE(step.harness.Items().empty());
  }
}

TEST(TgaFooterTest, AreaItemsComeBeforeTheFooterInFileOrder) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t field = tga.AppendFill(8, 0xAB);
  const std::uint32_t directory = tga.AppendDeveloperDirectory({{7, field, 8}});
  const std::uint32_t area = tga.AppendExtensionArea({});
  tga.AppendFooter(area, directory);
  const AnalysisRun run = AnalyzeBytes(dir, "both.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const std::vector<std::string> names = ItemNames(run.items);
  // Gives the number of names for an absent one, so a missing item on the left of a comparison
  // makes it fail.
  const auto position = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(position("Directry[0]"), position("Extension Area"));
  EXPECT_LT(position("Attributes Type"), position("TGA File Footer"));
  EXPECT_EQ(names.back(), "Signature");
}

}  // namespace
}  // namespace zda::test
