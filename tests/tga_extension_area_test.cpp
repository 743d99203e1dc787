// The extension area: its twenty fields with their texts, the three tables it points to, and
// the bytes between the last of them and the footer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "support/analysis_run.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

// Builds small TGA files, writes them to a temporary directory and compares the items reported for
// the 495-byte extension area with expected ones. The usual path is to fill a TgaExtensionFields,
// append the area, append a footer that states its offset, run AnalyzeBytes and pick items by
// name. Some tests call ReadExtensionArea or the FieldCursor operations directly, with offsets set
// by hand, to reach states a well-formed file does not have or to see what the step itself wrote.
// The area has to be appended before the footer, which needs the offset that call returns.
constexpr int FIELD = 14;
constexpr std::uint32_t AREA = TGA_EXTENSION_AREA_BYTES;

constexpr std::uint32_t IMAGE_END = SMALL_IMAGE_END;

// Neighbouring fields set here differ in value, so an item read from the field beside it shows up
// as wrong. The table offsets are not set, and the test expects them as 0.
TgaExtensionFields DistinctArea() {
  TgaExtensionFields area;
  area.extensionSize = 495;
  area.authorName = "Ann Author";
  // 303 characters fit the field's 324 bytes but exceed the 255 that the item's value holds, so
  // the closing "end" must not appear there.
  area.authorComments = std::string(300, 'c') + "end";
  area.dateTimeStamp = {12, 31, 1999, 23, 59, 58};
  // The explicit length 9 keeps the NUL and the text behind it; from the bare literal the string
  // would stop at "job".
  area.jobName = std::string("job\0after", 9);
  area.jobTime = {100, 5, 7};
  area.softwareId = "tool";
  area.softwareVersionNumber = 410;
  area.softwareVersionLetter = 'b';
  area.keyColor = {0x11, 0x22, 0x33, 0x44};
  area.pixelAspectX = 3;
  area.pixelAspectY = 4;
  area.gammaNumerator = 22;
  area.gammaDenominator = 10;
  area.attributesType = 3;
  return area;
}

// The items from the "Extension Area" title up to the footer's.
std::vector<Item> AreaItems(const std::vector<Item>& items) {
  std::vector<Item> area;
  bool inside = false;
  for (const Item& item : items) {
    // Both names are tested before the copy, so the title is kept and the footer's item is left
    // out.
    if (item.name == "Extension Area") inside = true;
    if (item.name == "TGA File Footer") inside = false;
    if (inside) area.push_back(item);
  }
  return area;
}

// Fills the text with zero bytes to its field's width, as the item's value keeps the padding. A
// size below the text's length would cut it.
Bytes Padded(const std::string& text, std::size_t size) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}

Bytes TextBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(TgaExtensionAreaTest, EveryFieldIsAnItemAtItsOffset) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t e = tga.AppendExtensionArea(DistinctArea());
  tga.AppendFooter(e, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "ext.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  const auto items = AreaItems(run.items);

  // The member at counts from the start of the area, and size is the width in the file. Kind 1
  // marks text, whose value need not be as long as the field: Job Time takes 6 bytes and shows the
  // 9 characters "100:05:07".
  struct Expected {
    const char* name;
    std::uint32_t at;
    std::uint32_t size;
    int kind;
    Bytes value;
  };
  // Little-endian bytes, lowest first: 495 is 0x01EF and gives EF 01 at width 2. The
  // multiplication binds tighter than the shift.
  const auto number = [](std::uint32_t value, std::size_t width) {
    Bytes bytes;
    for (std::size_t i = 0; i < width; ++i)
      bytes.push_back(static_cast<std::uint8_t>(value >> 8 * i));
    return bytes;
  };
  // The rows leave no gap: an offset is the previous one plus its size, up to 494 + 1 = 495.
  // Author Comments has a value that is cut, 255 bytes of the 324 its size states.
  const std::vector<Expected> expected = {
      {"Extension Size", 0, 2, 0, number(495, 2)},
      {"Author Name", 2, 41, 1, Padded("Ann Author", 41)},
      {"Author Comments", 43, 324, 1, Padded(std::string(255, 'c'), 255)},
      {"Date/Time Stamp", 367, 12, 1, TextBytes("1999/12/31 23:59:58")},
      {"Job Name/ID", 379, 41, 1, Padded(std::string("job\0after", 9), 41)},
      {"Job Time", 420, 6, 1, TextBytes("100:05:07")},
      {"Software ID", 426, 41, 1, Padded("tool", 41)},
      {"Software Version", 467, 3, 1, TextBytes("0x019a,0x62(4.10b)")},
      {"Key Color A", 470, 1, 0, {0x11}},
      {"Key Color R", 471, 1, 0, {0x22}},
      {"Key Color G", 472, 1, 0, {0x33}},
      {"Key Color B", 473, 1, 0, {0x44}},
      {"Pixel Aspect Ratio X", 474, 2, 0, number(3, 2)},
      {"Pixel Aspect Ratio Y", 476, 2, 0, number(4, 2)},
      {"Gamma Value N", 478, 2, 0, number(22, 2)},
      {"Gamma Value D", 480, 2, 0, number(10, 2)},
      {"Color Correction Offset", 482, 4, 0, number(0, 4)},
      {"Postage Stamp Offset", 486, 4, 0, number(0, 4)},
      {"Scan Line Offset", 490, 4, 0, number(0, 4)},
      {"Attributes Type", 494, 1, 0, {3}},
  };
  ASSERT_EQ(items.size(), expected.size() + 1);
  EXPECT_EQ(items[0].name, "Extension Area");
  EXPECT_EQ(items[0].level, 1);
  EXPECT_FALSE(items[0].offset);  // a title: the name alone
  EXPECT_FALSE(items[0].size);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Item& item = items[i + 1];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(item.name, expected[i].name);
    EXPECT_EQ(item.level, FIELD);
    EXPECT_EQ(item.offset, e + expected[i].at);
    EXPECT_EQ(item.size, expected[i].size);
    EXPECT_EQ(item.valueKind, expected[i].kind);
    EXPECT_EQ(item.value, expected[i].value);
  }
}

TEST(TgaExtensionAreaTest, ExtensionSizeIsShownAsReadAndChangesNothing) {
  // Four stated sizes other than the real 495. Each must still give the title and twenty fields,
  // 21 items, so how much is read must not depend on this field.
  for (const std::uint16_t size : std::initializer_list<std::uint16_t>{0, 494, 1000, 0xFFFF}) {
    SCOPED_TRACE(size);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    TgaExtensionFields fields;
    fields.extensionSize = size;
    const std::uint32_t e = tga.AppendExtensionArea(fields);
    tga.AppendFooter(e, 0);
    const AnalysisRun run = AnalyzeBytes(dir, "size.tga", tga.bytes());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(ValueNumber(ItemsNamed(run.items, "Extension Size").at(0)), size);
    EXPECT_EQ(AreaItems(run.items).size(), 21u);
  }
}

// The text shows the number in four hex digits, the letter in two, and in brackets the number as
// hundredths: 410 is 0x019a and reads 4.10. A letter of 0 adds nothing after the decimals, while a
// blank stays visible as "(4.10 )".
TEST(TgaExtensionAreaTest, SoftwareVersionTexts) {
  const struct {
    std::uint16_t number;
    std::uint8_t letter;
    std::string text;
  } rows[] = {{410, 'b', "0x019a,0x62(4.10b)"}, {410, 0, "0x019a,0x00(4.10)"},
              {410, ' ', "0x019a,0x20(4.10 )"}, {0, 0, "0x0000,0x00(0.00)"},
              {1, 'a', "0x0001,0x61(0.01a)"},   {99, 0, "0x0063,0x00(0.99)"},
              {1005, 0, "0x03ed,0x00(10.05)"},  {65535, 'Z', "0xffff,0x5a(655.35Z)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    TgaExtensionFields fields;
    fields.softwareVersionNumber = row.number;
    fields.softwareVersionLetter = row.letter;
    const std::uint32_t e = tga.AppendExtensionArea(fields);
    tga.AppendFooter(e, 0);
    const AnalysisRun run = AnalyzeBytes(dir, "ver.tga", tga.bytes());
    ASSERT_EQ(run.result, 1);
    const Item version = ItemsNamed(run.items, "Software Version").at(0);
    EXPECT_EQ(ValueText(version), row.text);
    EXPECT_EQ(version.size, 3u);
  }
}

// A host that takes its user's settings (setlocale(LC_ALL, "")) under a decimal-comma locale
// must read the same version text. The locale is made from the system's sources inside the build
// tree, so the test needs no locale installed system-wide.
TEST(TgaExtensionAreaTest, SoftwareVersionTextIgnoresTheNumericLocale) {
  const std::filesystem::path localeDir =
      std::filesystem::path(ZDA_PLUGIN_FILE).parent_path() / "test-locales";
  const std::string name = "de_DE.UTF-8";
  if (!std::filesystem::exists(localeDir / name / "LC_NUMERIC")) {
    // Made beside its place and moved there whole, as two runs of the suite at once (ctest's and
    // memcheck's) may both make it: the second move finds the first's and leaves it be.
    const std::filesystem::path scratch = localeDir / (name + "." + std::to_string(::getpid()));
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + scratch.string() + "' >/dev/null 2>&1";
    std::filesystem::create_directories(localeDir);
    const bool made = std::system(command.c_str()) == 0;
    std::error_code ignored;
    // A directory with files in it cannot be replaced by rename, so the later of two runs gets an
    // error here, which goes into ignored instead of being thrown. Its own copy is then removed
    // below.
    if (made) std::filesystem::rename(scratch, localeDir / name, ignored);
    std::filesystem::remove_all(scratch, ignored);
    if (!made) {
      const char* ci = std::getenv("CI");
      const std::string why =
          "localedef cannot make de_DE.UTF-8 (as root: apt-get install locales)";
      if (ci != nullptr && std::string(ci) == "true") FAIL() << why;
      GTEST_SKIP() << why;
    }
  }
  ::setenv("LOCPATH", localeDir.c_str(), 1);
  // LOCPATH has to be set before this call, as glibc searches it for the locale's directory.
  ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
  char probe[16];
  // Proves that a decimal comma is in force; under a locale with a point the test would pass
  // without showing anything. The result is kept and checked once the locale is restored.
  std::snprintf(probe, sizeof probe, "%1.2f", 4.1);
  const std::string decimal = probe;
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  TgaExtensionFields fields;
  fields.softwareVersionNumber = 410;
  fields.softwareVersionLetter = 'b';
  tga.AppendFooter(tga.AppendExtensionArea(fields), 0);
  const AnalysisRun run = AnalyzeBytes(dir, "ver.tga", tga.bytes());
  // Restored ahead of the assertions: a failing ASSERT leaves the function at once and would carry
  // the decimal comma into later tests of this process.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
  ASSERT_EQ(decimal, "4,10") << "the locale did not take effect";
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(ValueText(ItemsNamed(run.items, "Software Version").at(0)), "0x019a,0x62(4.10b)");
}

// The stamp is stored month first but shown year first. The year is filled with blanks to four
// places and the other numbers with zeros to two, so year 999 and month 1 give " 999/01". Larger
// numbers widen the text, and impossible ones such as month 0 are shown without an error.
TEST(TgaExtensionAreaTest, DateAndJobTimeTexts) {
  const struct {
    std::array<std::uint16_t, 6> stamp;  // month, day, year, hour, minute, second
    std::string date;
    std::array<std::uint16_t, 3> jobTime;
    std::string time;
  } rows[] = {
      {{1, 2, 999, 3, 4, 5}, " 999/01/02 03:04:05", {100, 5, 7}, "100:05:07"},
      {{12, 31, 99, 23, 59, 58}, "  99/12/31 23:59:58", {0, 0, 0}, "00:00:00"},
      {{0, 0, 0, 0, 0, 0}, "   0/00/00 00:00:00", {1, 2, 3}, "01:02:03"},
      {{65535, 65535, 65535, 65535, 65535, 65535},
       "65535/65535/65535 65535:65535:65535",
       {65535, 65535, 65535},
       "65535:65535:65535"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.date);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    TgaExtensionFields fields;
    fields.dateTimeStamp = row.stamp;
    fields.jobTime = row.jobTime;
    const std::uint32_t e = tga.AppendExtensionArea(fields);
    tga.AppendFooter(e, 0);
    const AnalysisRun run = AnalyzeBytes(dir, "date.tga", tga.bytes());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(ValueText(ItemsNamed(run.items, "Date/Time Stamp").at(0)), row.date);
    EXPECT_EQ(ValueText(ItemsNamed(run.items, "Job Time").at(0)), row.time);
  }
}

TEST(TgaExtensionAreaTest, EmptyTextFieldsShowTheirNuls) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t e = tga.AppendExtensionArea({});
  tga.AppendFooter(e, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "empty.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  // A text value keeps its NUL bytes instead of ending at the first one: 41 here, and for the
  // comments 255, although that item's size is 324.
  EXPECT_EQ(ItemsNamed(run.items, "Author Name").at(0).value, Bytes(41, 0));
  const Item comments = ItemsNamed(run.items, "Author Comments").at(0);
  EXPECT_EQ(comments.size, 324u);
  EXPECT_EQ(comments.value, Bytes(255, 0));
}

// Where the area may lie: its 495 bytes must end by the footer.
TEST(TgaExtensionAreaTest, AreaMustEndByTheFooter) {
  const struct {
    const char* label;
    std::int64_t shift;  // of the area offset the footer states
    int code;
  } rows[] = {{"EndsAtFooter", 0, 0},
              {"OneBytePast", 1, 16},
              {"StartsAtFooter", 495, 16},
              {"WouldWrapIn32Bits", 0xFFFFFF10LL, 16}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    const std::uint32_t e = tga.AppendExtensionArea({});
    const std::uint32_t stated =
        row.shift == 0xFFFFFF10LL ? 0xFFFFFF10u : static_cast<std::uint32_t>(e + row.shift);
    tga.AppendFooter(stated, 0);
    const AnalysisRun run = AnalyzeBytes(dir, "where.tga", tga.bytes());
    if (row.code == 0) {
      EXPECT_EQ(run.result, 1);
      continue;
    }
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.error.code, row.code);
    // Refused before anything of the area was written.
    StepHarness harness(dir.Write("where.tga", tga.bytes()));
    TgaFooterInfo info{};
    info.extensionAreaOffset = stated;
    info.footerOffset = e + AREA;
    EXPECT_EQ(Answer(ReadExtensionArea(harness.context(), harness.file(), 1, info)), 0);
    EXPECT_TRUE(harness.Items().empty());
  }
}

// The tables: where each lies decides its size; the trailing bytes start where the last table
// sought left the file.
struct TableRow {
  const char* label;
  // Offsets relative to the end of the area (0 = table absent, as the field is then 0).
  std::int64_t scanLine;
  std::int64_t postageStamp;
  std::int64_t colorCorrection;
  std::uint32_t gapToFooter;  // bytes between the area's end and the footer
  // Expected behind the area's own 21 items, in report order. Here at counts from 0, so a table
  // given above as 101 has at 100.
  std::vector<std::pair<std::string, std::pair<std::int64_t, std::uint32_t>>>
      items;  // name, at, size
  int code;
};

// Turns a row's 1-based place into a file offset: 1 gives areaEnd itself and 101 gives areaEnd +
// 100. A table directly behind the area is therefore 1, since 0 stands for no table.
std::uint32_t TableOffset(std::uint32_t areaEnd, std::int64_t relative) {
  return relative == 0 ? 0 : static_cast<std::uint32_t>(areaEnd + relative - 1);
}

class TgaExtensionTablesTest : public ::testing::TestWithParam<TableRow> {};

TEST_P(TgaExtensionTablesTest, TablesAndTrailingBytes) {
  const TableRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  // Table offsets are absolute, so the area's place must be known before it is appended. The
  // assertion on AppendExtensionArea's result confirms the assumed place.
  const std::uint32_t e = IMAGE_END;
  const std::uint32_t areaEnd = e + AREA;
  TgaExtensionFields fields;
  // Table offsets are written 1-based relative to the area's end so that 0 can mean "absent".
  fields.scanLineOffset = TableOffset(areaEnd, row.scanLine);
  fields.postageStampOffset = TableOffset(areaEnd, row.postageStamp);
  fields.colorCorrectionOffset = TableOffset(areaEnd, row.colorCorrection);
  ASSERT_EQ(tga.AppendExtensionArea(fields), e);
  tga.AppendFill(row.gapToFooter, 0xCC);
  const std::uint32_t footer = tga.AppendFooter(e, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "tables.tga", tga.bytes());
  if (row.code != 0) {
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.error.code, row.code);
    return;
  }
  ASSERT_EQ(run.result, 1) << run.error.code;
  const auto items = AreaItems(run.items);
  ASSERT_EQ(items.size(), 21 + row.items.size());
  for (std::size_t i = 0; i < row.items.size(); ++i) {
    const Item& item = items[21 + i];
    SCOPED_TRACE(row.items[i].first);
    EXPECT_EQ(item.name, row.items[i].first);
    EXPECT_EQ(item.level, FIELD);
    EXPECT_EQ(item.offset, areaEnd + row.items[i].second.first);
    EXPECT_EQ(item.size, row.items[i].second.second);
    EXPECT_FALSE(item.valueKind);
  }
  EXPECT_EQ(footer, areaEnd + row.gapToFooter);
}

const char* const SCAN = "Scan Line Table";
const char* const STAMP = "Postage Stamp Image";
const char* const CORRECTION = "Color Correction Table";
const char* const UNKNOWN = "Unkown Data";

// A scan line table runs to the stamp, without one to the correction table, and otherwise to the
// footer. A stamp runs to the correction table or the footer, and a correction table takes 2048
// bytes. In AllThreeInOrder this gives 0 to 100, 100 to 300 and 300 to 2348, with the 52 bytes up
// to 2400 left as unknown. A table that starts behind the next one or past the footer fails, as
// does CorrectionOneByteShort, where 2047 bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Tables, TgaExtensionTablesTest,
    ::testing::Values(
        TableRow{"NoTablesNoGap", 0, 0, 0, 0, {}, 0},
        TableRow{"NoTablesTenBytes", 0, 0, 0, 10, {{UNKNOWN, {0, 10}}}, 0},
        TableRow{"AllThreeInOrder",
                 1,
                 101,
                 301,
                 2400,
                 {{SCAN, {0, 100}},
                  {STAMP, {100, 200}},
                  {CORRECTION, {300, 2048}},
                  {UNKNOWN, {2348, 52}}},
                 0},
        TableRow{"ScanLineRunsToTheFooter", 5, 0, 0, 50, {{SCAN, {4, 46}}}, 0},
        TableRow{"ScanLineRunsToTheCorrectionTable",
                 1,
                 0,
                 41,
                 2088,
                 {{SCAN, {0, 40}}, {CORRECTION, {40, 2048}}},
                 0},
        TableRow{"StampRunsToTheFooter", 0, 11, 0, 30, {{STAMP, {10, 20}}}, 0},
        TableRow{"ScanLineAtTheStampHasNoItem", 11, 11, 0, 30, {{STAMP, {10, 20}}}, 0},
        // The empty table was sought at the footer: nothing is left for "Unkown Data".
        TableRow{"EmptyScanLineAtTheFooter", 21, 0, 0, 20, {}, 0},
        TableRow{"CorrectionExactlyBeforeFooter", 0, 0, 1, 2048, {{CORRECTION, {0, 2048}}}, 0},
        TableRow{"CorrectionOneByteShort", 0, 0, 2, 2048, {}, 16},
        TableRow{"StampBeforeScanLine", 51, 11, 0, 100, {}, 16},
        TableRow{"CorrectionBeforeStamp", 0, 51, 11, 3000, {}, 16},
        TableRow{"StampPastTheFooter", 0, 200, 0, 100, {}, 16}),
    [](const auto& tested) { return std::string(tested.param.label); });

// The table's size counts the 10 filler bytes and the 495 of the area, 505 in all, though the area
// has items of its own.
TEST(TgaExtensionAreaTest, TableBeforeTheAreaIsAcceptedAndOverlapsIt) {
  TempDir dir;
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(10);
  TgaExtensionFields fields;
  fields.scanLineOffset = IMAGE_END;  // before the area, runs to the footer
  const std::uint32_t e = tga.AppendExtensionArea(fields);
  const std::uint32_t footer = tga.AppendFooter(e, 0);
  const AnalysisRun run = AnalyzeBytes(dir, "before.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  const Item table = ItemsNamed(run.items, "Scan Line Table").at(0);
  EXPECT_EQ(table.offset, IMAGE_END);
  EXPECT_EQ(table.size, footer - IMAGE_END);
  // The ten bytes between the image data and the area get no item of their own.
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
}

// A zero extensionAreaOffset means that there is no area, which is a success: the answer is 1, not
// the 0 of a failure.
TEST(TgaExtensionAreaTest, StepWithoutAreaWritesNothing) {
  TempDir dir;
  StepHarness harness(dir.Write("none.tga", SmallGreyImage().bytes()));
  TgaFooterInfo info{};
  EXPECT_EQ(Answer(ReadExtensionArea(harness.context(), harness.file(), 1, info)), 1);
  EXPECT_TRUE(harness.Items().empty());
}

// The file ends inside the area (the step is told of a footer beyond the end of the file): every
// kind of field that comes up short fails with code 16.
TEST(TgaExtensionAreaTest, FileEndingInsideAFieldIsAWrongExtensionArea) {
  // Built once and cut to length in each round: 468 leaves one byte of the version number, 469 the
  // number without its letter, and 494 everything but the last byte.
  Bytes area;
  PutTgaExtensionArea(area, DistinctArea());
  // Inside: the size, a text, the date stamp, the job time, the version number and its letter,
  // a key colour byte, a 16-bit number, a table offset, and the attributes type.
  for (std::size_t length : {1u, 30u, 370u, 422u, 468u, 469u, 470u, 475u, 484u, 494u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    TgaBuilder tga = SmallGreyImage();
    const std::uint32_t e =
        tga.Append(Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(length)));
    StepHarness harness(dir.Write("cut.tga", tga.bytes()));
    TgaFooterInfo info{};
    info.extensionAreaOffset = e;
    // States a footer one full area behind e, so the check on the area's end passes and the
    // failure comes from the read that runs out of bytes.
    info.footerOffset = e + AREA;
    EXPECT_EQ(Answer(ReadExtensionArea(harness.context(), harness.file(), 1, info)), 0);
    EXPECT_EQ(StepError().code, PLUGIN_ERR_EXTENSION_AREA);
  }
}

// The cursor takes 4 bytes of text, 12 of stamp and 6 of job time in turn, which is the whole
// 22-byte file, so the last call starts at 22 and finds nothing. A text of length 0 succeeds
// without an item, hence four items from five calls.
TEST(TgaExtensionAreaTest, TextOperationsWriteOneItemEach) {
  TempDir dir;
  Bytes bytes = {'a', 'b', 0, 'c'};
  PutU16LE(bytes, 7);     // month
  PutU16LE(bytes, 8);     // day
  PutU16LE(bytes, 2024);  // year
  PutU16LE(bytes, 9);     // hour
  PutU16LE(bytes, 10);    // minute
  PutU16LE(bytes, 11);    // second
  PutU16LE(bytes, 1);     // hours
  PutU16LE(bytes, 2);     // minutes
  PutU16LE(bytes, 3);     // seconds
  StepHarness harness(dir.Write("text.tga", bytes));
  FieldCursor field(harness.context(), harness.file(), PLUGIN_ERR_EXTENSION_AREA, "Area");
  EXPECT_TRUE(EmitTextField(field, 0, "Nothing"));
  EXPECT_TRUE(EmitTextField(field, 4, "Text"));
  EXPECT_TRUE(EmitDateTimeStamp(field, "Stamp"));
  EXPECT_TRUE(EmitJobTime(field, "Time"));
  EXPECT_FALSE(EmitJobTime(field, "Beyond"));
  // The cursor's short-read code, with the field and where it started.
  EXPECT_EQ(field.status().failure().code, PLUGIN_ERR_EXTENSION_AREA);
  EXPECT_EQ(field.status().failure().reason.id, ReasonId::FIELD_CUT_SHORT);
  EXPECT_STREQ(field.status().failure().reason.field, "Beyond");
  EXPECT_EQ(field.status().failure().reason.offset, 22u);
  EXPECT_EQ(field.status().failure().reason.size, 6u);
  EXPECT_EQ(field.status().failure().reason.values[0], 0);
  const auto items = harness.Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "Text");
  EXPECT_EQ(items[0].value, (Bytes{'a', 'b', 0, 'c'}));
  EXPECT_EQ(items[1].name, "Stamp");
  EXPECT_EQ(items[1].offset, 4u);
  EXPECT_EQ(items[1].size, 12u);
  EXPECT_EQ(ValueText(items[1]), "2024/07/08 09:10:11");
  EXPECT_EQ(items[2].offset, 16u);
  EXPECT_EQ(ValueText(items[2]), "01:02:03");
  // Written record by record: the item whose numbers are missing has no value.
  EXPECT_EQ(items[3].name, "Beyond");
  EXPECT_EQ(items[3].offset, 22u);
  EXPECT_FALSE(items[3].valueKind);
}

// ---- Files beyond 2 GiB (sparse) ----

void WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  // Without O_CREAT or O_TRUNC the sparse file must exist already and keeps its length and other
  // bytes. A failing ASSERT ends only this helper, not the calling test.
  const int handle = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(handle);
}

// Tables more than 2 GiB apart are measured: their distance does not fit a signed 32-bit number.
TEST(TgaExtensionAreaTest, TablesMoreThan2GiBApartAreMeasured) {
  TempDir dir;
  constexpr std::uint64_t fileSize = 3ull << 30;
  const std::string path = dir.WriteSparse("huge.tga", fileSize);
  // Worked out from the end, as the footer is the last 26 bytes: it starts at 3221225446 and the
  // area at 3221224951. Both need an unsigned 32-bit number.
  const auto footer = static_cast<std::uint32_t>(fileSize - TGA_FOOTER_BYTES);
  const std::uint32_t e = footer - AREA;
  const std::uint32_t stamp = 0xA0000000u;  // 2.5 GiB
  WriteAt(path, 0, SmallGreyImage().bytes());
  TgaExtensionFields fields;
  fields.scanLineOffset = IMAGE_END;
  fields.postageStampOffset = stamp;
  // Area and footer form one block of 521 bytes, which written at e ends exactly with the file.
  Bytes tail;
  PutTgaExtensionArea(tail, fields);
  PutTgaFooter(tail, e, 0);
  WriteAt(path, e, tail);

  const AnalysisRun run = AnalyzePath(path);
  ASSERT_EQ(run.result, 1) << run.error.code;
  const Item scan = ItemsNamed(run.items, "Scan Line Table").at(0);
  EXPECT_EQ(scan.offset, IMAGE_END);
  // With image data ending at 20 this is 2684354540, above the signed limit of 2147483647. Taken
  // as signed, the distance would be negative, like that of a stamp lying before the scan line
  // table.
  EXPECT_EQ(scan.size, stamp - IMAGE_END);
  const Item image = ItemsNamed(run.items, "Postage Stamp Image").at(0);
  EXPECT_EQ(image.offset, stamp);
  EXPECT_EQ(image.size, footer - stamp);
}

}  // namespace
}  // namespace zda::test
