// The host's text view: values by kind, character data quoted and converted from code page 932,
// the tree's lines, the coverage and report sections, colour only on request.
#include <gtest/gtest.h>

#include "host/model/block_decoder.h"
#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"
#include "host/views/tree_view.h"
#include "support/block_builder.h"

namespace zda::dump {
namespace {

using test::BlockBuilder;

// Checks the text the host shows for an analysed block, from single values through FormatValue up
// to whole trees through RenderTree. The tree tests share one path: SmallBlock builds the bytes,
// ResultFor wraps them in a FileResult and decodes them, and RenderTree's output is searched for
// exact line fragments. Between these come the conversions from code page 932 and the escaping of
// control characters. One test swaps the shared converter function and has to put it back for the
// tests after it.
struct ValueRow {
  const char* label;
  int kind;
  std::string bytes;
  // The size the block states for the item, which may differ from the number of bytes stored. Only
  // a stated size above the stored one adds a note, as in "first 255 of 324 bytes"; 18 characters
  // for a field of 3 add none.
  std::optional<std::uint32_t> size;
  std::string shown;
};

TEST(HostTreeViewTest, ShowsEachValueByItsKind) {
  const std::string name(41, '\0');
  // Numbers are read low byte first, so 80 02 is 0x0280, or 640. Strings holding a NUL need an
  // explicit length, or the literal would end at it. One trailing NUL is shown as \0, but 35 of
  // them as a count.
  const ValueRow rows[] = {
      {"one-byte number", 0, "\x0F", 1, "15 (0x0F)"},
      {"two-byte number of kind 3", 3, std::string("\x80\x02", 2), 2, "640 (0x0280)"},
      {"four-byte number", 0, std::string("\x95\x6A\xA6\x59", 4), 4, "1504078485 (0x59A66A95)"},
      {"signature with its NUL", 1, std::string("TRUEVISION-XFILE.\0", 18), 18,
       "\"TRUEVISION-XFILE.\\0\""},
      {"text padded with NULs", 1, std::string("Author") + std::string(35, '\0'), 41,
       "\"Author\" + 35 NUL"},
      {"empty text field", 1, name, 41, "\"\" + 41 NUL"},
      {"escapes", 1, "a\"b\\c\t\r\n\x01", 9, "\"a\\\"b\\\\c\\t\\r\\n\\x01\""},
      {"code page 932", 1, "\x83\xC0 \x81\x7E", 5, "\"\xCE\xB2 \xC3\x97\""},
      {"byte that is no character", 1, "a\x80z", 3, "\"a\\x80z\""},
      {"lead byte at the end", 1, "a\x83", 2, "\"a\\x83\""},
      {"three-byte number shown as bytes", 0, "\x01\x02\x03", 3, "01 02 03"},
      {"kind 2 shown as bytes", 2, "\xAB\xCD", 2, "AB CD"},
      {"long bytes cut", 4, std::string(20, '\x11'), 20,
       "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 ... (20 bytes in all)"},
      {"long text cut", 1, std::string(60, 'x'), 60,
       "\"" + std::string(48, 'x') + "\"... (first 48 of 60 characters; 60 bytes in all)"},
      {"value clipped by the block", 1, std::string(255, 'c'), 324,
       "\"" + std::string(48, 'c') +
           "\"... (first 48 of 255 characters; 255 bytes in all) [first 255 of 324 bytes]"},
      // The NULs follow the whole text, not the characters shown.
      {"cut text before NULs", 1, std::string(100, 'A') + std::string(155, '\0'), 255,
       "\"" + std::string(48, 'A') +
           "\"... (first 48 of 100 characters, then 155 NUL; 255 bytes in all)"},
      {"formatted text longer than its field", 1, "0x0064,0x61(1.00a)", 3,
       "\"0x0064,0x61(1.00a)\""},
  };
  for (const ValueRow& row : rows) {
    EXPECT_EQ(FormatValue(ItemValue{static_cast<record_format::ValueKind>(row.kind), row.bytes},
                          row.size, false),
              row.shown)
        << row.label;
  }
}

TEST(HostTreeViewTest, ConvertsWholeCodePage932TextsAndReplacesWhatIsNoCharacter) {
  // "[ZDA_PLUGIN] 未知エラー" in code page 932.
  EXPECT_EQ(Cp932ToUtf8Lossy("[ZDA_PLUGIN] \x96\xA2\x92\x6D\x83\x47\x83\x89\x81\x5B"),
            "[ZDA_PLUGIN] \xE6\x9C\xAA\xE7\x9F\xA5\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC");
  // 0x80 becomes one U+FFFD (EF BF BD in UTF-8), and the text after it goes on unharmed.
  EXPECT_EQ(Cp932ToUtf8Lossy("a\x80z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(ValidUtf8("caf\xC3\xA9 \xFF"), "caf\xC3\xA9 \xEF\xBF\xBD");
}

// Stands in for a system converter that fails on whatever it is given, which forces the fallback.
bool NoConverter(std::string_view, std::string* out) {
  out->clear();
  return false;
}

// A system whose converter lacks code page 932 still shows ASCII and half-width katakana; only
// the other characters become U+FFFD (or escapes in quoted values).
TEST(HostTreeViewTest, ConvertsSingleByteCharactersWithoutASystemConverter) {
  // Keeps the converter in use until now, so that it can be restored below.
  const Cp932ConverterFn system = ReplaceCp932Converter(&NoConverter);
  // "Size ｱｲ" then 未 (0x96 0xA2), a lead byte before a byte that cannot trail, and "z".
  const std::string text = "Size \xB1\xB2 \x96\xA2\x81\x1Fz";
  const std::string converted = Cp932ToUtf8Lossy(text);
  const QuotedText quoted = QuoteCp932(text, 48);
  // The replacement would outlast this test, so it is undone as soon as both conversions have run.
  ReplaceCp932Converter(system);
  // The pair 96 A2 becomes a single U+FFFD. 0x81 gets one of its own, because 0x1F cannot trail it
  // and stays a separate character.
  EXPECT_EQ(converted, "Size \xEF\xBD\xB1\xEF\xBD\xB2 \xEF\xBF\xBD\xEF\xBF\xBD\x1Fz");
  // Quoted text keeps the bytes readable, so the same pair appears as two escapes, and 0x1F is
  // escaped too.
  EXPECT_EQ(quoted.text, "\"Size \xEF\xBD\xB1\xEF\xBD\xB2 \\x96\\xA2\\x81\\x1Fz\"");
}

TEST(HostTreeViewTest, EscapesControlCharactersForTheTerminal) {
  // C2 9B is U+009B, a control character beyond ASCII, and is escaped by code point. Its neighbour
  // U+00A0 is printable and stays.
  EXPECT_EQ(TerminalSafe("a\x1B[2J\x07\n\x7F\xC2\x9B\xC2\xA0\xC3\xA9"),
            "a\\x1B[2J\\x07\\x0A\\x7F\\u009B\xC2\xA0\xC3\xA9");
  // With the flag set a line feed passes through, but a carriage return is still escaped, since it
  // could overwrite the line on a terminal.
  EXPECT_EQ(TerminalSafe("one\ntwo\r", true), "one\ntwo\\x0D");
}

// Fills in a successful analysis around the block. The report has CR LF line ends and a code page
// 932 multiplication sign (81 7E), so rendering has both to convert.
FileResult ResultFor(const test::Bytes& block, std::uint64_t fileSize) {
  FileResult result;
  result.path = "dir/a.tga";
  result.probe = 2;
  result.fileSize = fileSize;
  result.analysis.success = true;
  result.analysis.block = block;
  result.analysis.report =
      "----\r\nFile name       : a.tga\r\nImage size      : 4(H) \x81\x7E 2(V) \r\n";
  // Comes last because it works on the analysis set above; a block changed afterwards would not
  // reach the decoded items.
  DecodeAnalysis(result);
  return result;
}

// For a 20-byte file this leaves known gaps. Image Type covers byte 2 and the last item bytes
// 18-19, so 0-1 and 3-17 remain; the level-1 header does not count as coverage. The level mark
// returns to level 1, so the last item lines up with the header, not with Image Type.
test::Bytes SmallBlock() {
  return BlockBuilder()
      .Name("a.tga", 0)
      .Item("TGA File Header", 1, 0, 18)
      .Field("Image Type", 2, {0x02})
      .Description("Uncompressed, RGB images")
      .LevelMark(1)
      .Item("Unkown Data", 14, 18, 2);
}

TEST(HostTreeViewTest, ShowsItemsIndentedWithOffsetsSizesTextsCoverageAndReport) {
  const std::string tree = RenderTree(ResultFor(SmallBlock(), 20), false);
  // Stops before the block's size, so the check does not depend on how long the built block is.
  EXPECT_NE(tree.find("dir/a.tga  (20 bytes, probe 2: TGA, block "), std::string::npos) << tree;
  EXPECT_NE(tree.find("0x0000    0  0x0012   18   1    TGA File Header\n"), std::string::npos)
      << tree;
  EXPECT_NE(tree.find("0x0002    2  0x0001    1  14      Image Type = 2 (0x02)\n"),
            std::string::npos)
      << tree;
  EXPECT_NE(tree.find("        description: Uncompressed, RGB images\n"), std::string::npos)
      << tree;
  EXPECT_NE(tree.find(" 1    (level mark)\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("gap      0x0000-0x0001 (0-1), 2 bytes"), std::string::npos) << tree;
  // The blank line and "report:" directly after this gap prove that it is the last one.
  EXPECT_NE(tree.find("gap      0x0003-0x0011 (3-17), 15 bytes\n\nreport:"), std::string::npos)
      << tree;
  EXPECT_NE(tree.find("0x0012   18  0x0002    2  14    Unkown Data\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Image size      : 4(H) \xC3\x97 2(V) \n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("report:\n----\nFile name       : a.tga\n"), std::string::npos) << tree;
  EXPECT_EQ(tree.find('\r'), std::string::npos);
  EXPECT_EQ(tree.find('\x1B'), std::string::npos);
}

// The report's file-name line holds the path's bytes, shown as the level-0 name is.
TEST(HostTreeViewTest, ShowsTheReportsFileNameAsTheTreeShowsIt) {
  FileResult result = ResultFor(SmallBlock(), 20);
  // These are UTF-8 bytes; read as code page 932, C3 A9 would turn into two half-width katakana.
  result.analysis.report =
      "----\r\nFile name       : caf\xC3\xA9\x1B.tga\r\nFile size       : 20 bytes\r\n";
  const std::string tree = RenderTree(result, false);
  EXPECT_NE(tree.find("File name       : caf\xC3\xA9\\x1B.tga\nFile size       : 20 bytes\n"),
            std::string::npos)
      << tree;
  // The conversion itself leaves the escape character and the CR LF alone; only rendering escapes
  // the one and drops the other.
  EXPECT_EQ(ReportToUtf8(*result.analysis.report, result.fileName),
            "----\r\nFile name       : caf\xC3\xA9\x1B.tga\r\nFile size       : 20 bytes\r\n");
}

TEST(HostTreeViewTest, PaintsOnlyWhenAskedTo) {
  const std::string plain = RenderTree(ResultFor(SmallBlock(), 20), false);
  const std::string painted = RenderTree(ResultFor(SmallBlock(), 20), true);
  EXPECT_EQ(plain.find("\x1B["), std::string::npos);
  // 1 switches bold on and 0 resets it, so the colour must not run past the name.
  EXPECT_NE(painted.find("\x1B[1mTGA File Header\x1B[0m"), std::string::npos) << painted;
}

TEST(HostTreeViewTest, ShowsTheItemsBeforeAMalformedRecordAndTheProblem) {
  test::Bytes block = SmallBlock();
  block.push_back(0x09);  // a tag word cut off by the end of the block
  const FileResult result = ResultFor(block, 20);
  // The analysis still says success; the decoding problem alone must make the result a failure.
  EXPECT_FALSE(result.Succeeded());
  const std::string tree = RenderTree(result, false);
  EXPECT_NE(tree.find("TGA File Header"), std::string::npos);
  // The stray byte is the last one, so the bad record starts at size() - 1.
  EXPECT_NE(tree.find("malformed block: malformed analysed-data block at byte " +
                      std::to_string(block.size() - 1)),
            std::string::npos)
      << tree;
  // Gaps worked out from an incomplete list of items would mislead, so no coverage section may
  // appear.
  EXPECT_EQ(tree.find("coverage"), std::string::npos);
}

}  // namespace
}  // namespace zda::dump
