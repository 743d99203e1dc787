// The host's JSON view, written item by item, against the same document built whole as an
// nlohmann::ordered_json tree from the decoded block and dumped at once: byte for byte, on blocks
// made record by record and on blocks the analysis makes of generated files.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/system/text_encoding.h"
#include "host/views/json_view.h"
#include "support/analysis_run.h"
#include "support/block_builder.h"
#include "support/sample_files.h"
#include "support/tga_builder.h"

namespace zda::dump {
namespace {

using Json = nlohmann::ordered_json;
using test::BlockBuilder;
using test::Bytes;

// Gives two lowercase hex digits per byte with nothing between them, so the bytes 04 00 become
// "0400" and an empty string stays empty.
std::string HexBytes(const std::string& bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char pair[4];
    // The cast keeps a byte of 0x80 or above from being sign-extended where char is signed: 0xEE
    // would otherwise reach %02x as ffffffee, and the four-byte buffer would cut that to "fff".
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    hex += pair;
  }
  return hex;
}

// An ordered_json keeps its keys in the order of insertion, so the order of these assignments is
// part of what the byte comparison checks. The number appears only when ValueNumber yields one and
// the text only for the TEXT kind; in other cases the key is left out, not set to null.
Json ValueJson(const ItemValue& value) {
  Json json;
  json["kind"] = static_cast<int>(value.kind);
  json["bytes"] = HexBytes(value.bytes);
  if (const auto number = ValueNumber(value)) json["number"] = *number;
  if (value.kind == record_format::ValueKind::TEXT) json["text"] = Cp932ToUtf8Lossy(value.bytes);
  return json;
}

// Builds one item and, by recursion, everything below it. A level mark ends early as an object
// with a single member, such as {"levelMark":2}, without name, texts or children.
Json ItemJson(const Item& item) {
  if (item.levelMark) return Json{{"levelMark", item.level}};
  Json json;
  // The item at level 0 carries the file's path and goes through the path conversion; names at
  // other levels are converted from code page 932.
  json["name"] = item.level == 0 ? PathToUtf8(item.name) : Cp932ToUtf8Lossy(item.name);
  json["level"] = item.level;
  // Offset and size are tested one by one, since an item may have the first without the second. A
  // missing one leaves no key, unlike the top of the document, where an unknown size is written as
  // null.
  if (item.offset) json["offset"] = *item.offset;
  if (item.size) json["size"] = *item.size;
  if (item.value) json["value"] = ValueJson(*item.value);
  // Set to an array before the loop, so that an item without texts gives [] instead of lacking the
  // key; the children below are treated alike.
  json["texts"] = Json::array();
  for (const ItemText& text : item.texts) {
    json["texts"].push_back(
        Json{{"kind", text.kind == TextKind::DESCRIPTION ? "description" : "detail"},
             {"text", Cp932ToUtf8Lossy(text.bytes)}});
  }
  json["children"] = Json::array();
  for (const Item& child : item.children) json["children"].push_back(ItemJson(child));
  return json;
}

Json RangeJson(const ByteRange& range) {
  return Json{{"offset", range.offset}, {"size", range.size}};
}

// The three lists are present even when empty. The names of claimants are converted like those of
// items below level 0.
Json CoverageJson(const Coverage& coverage) {
  Json json;
  json["uncovered"] = Json::array();
  for (const ByteRange& gap : coverage.uncovered) json["uncovered"].push_back(RangeJson(gap));
  json["overlapping"] = Json::array();
  for (const Overlap& overlap : coverage.overlapping) {
    // Starts from the range's own object, which puts offset and size ahead of the items in the
    // output.
    Json entry = RangeJson(overlap.range);
    entry["items"] = Json::array();
    for (const Claimant& claimant : overlap.claimants) {
      entry["items"].push_back(Json{{"name", Cp932ToUtf8Lossy(claimant.name)},
                                    {"offset", claimant.offset},
                                    {"size", claimant.size}});
    }
    json["overlapping"].push_back(std::move(entry));
  }
  json["beyondEnd"] = Json::array();
  for (const ByteRange& beyond : coverage.beyondEnd) json["beyondEnd"].push_back(RangeJson(beyond));
  return json;
}

// The document as one tree: the items from DecodeBlock, the coverage from the tree's items. The
// results here carry no diagnosis of the plug-in's failure (the failure tests hold those
// documents), so its two keys are null, and no findings of the rules (their tests compare them
// with --check), so the warnings are an empty list.
std::string WholeDocument(const FileResult& result) {
  // These two checks do not stop the test: the document is still built and compared, so a failure
  // here shows up beside the difference it causes.
  EXPECT_FALSE(result.diagnosis) << "a diagnosis is not built whole here";
  EXPECT_TRUE(result.findings.empty()) << "nor are the findings of the rules";
  // A block counts only if the analysis succeeded and reported no problem with it. Otherwise an
  // empty DecodedBlock stands in: items is [], while blockSize and coverage are null.
  const bool blockKept = result.analysis.success && result.analysis.blockProblem.empty();
  const DecodedBlock decoded = blockKept ? DecodeBlock(result.analysis.block) : DecodedBlock{};
  Json json;
  json["schemaVersion"] = 1;
  json["path"] = PathToUtf8(result.path);
  json["probe"] = result.probe;
  json["success"] = result.Succeeded();
  json["message"] = result.Succeeded() ? Json() : Json(result.FailureMessage());
  json["fileSize"] = result.fileSize ? Json(*result.fileSize) : Json();
  json["blockSize"] = blockKept ? Json(result.analysis.block.size()) : Json();
  json["items"] = Json::array();
  for (const Item& item : decoded.items) json["items"].push_back(ItemJson(item));
  // Coverage needs a kept block, a decoding without error and a known file size; if one of them is
  // missing the key stays, with null.
  json["coverage"] = blockKept && !decoded.error && result.fileSize
                         ? CoverageJson(ComputeCoverage(decoded.items, *result.fileSize))
                         : Json();
  json["report"] =
      result.analysis.report ? Json(Cp932ToUtf8Lossy(*result.analysis.report)) : Json();
  json["diagnosis"] = Json();
  json["partialItems"] = Json();
  json["warnings"] = Json::array();
  json["picture"] = Json();  // no picture decoded here: the rules' tests read it
  // An indent of -1 puts all on one line, and false leaves UTF-8 characters unescaped. The replace
  // handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Streamed(const FileResult& result) {
  std::ostringstream out;
  WriteFileJson(result, out);
  return out.str();
}

// Makes a successful result around a block. The path holds quotes and the report line breaks and
// bytes outside ASCII, so each row also tests escaping and conversion. DecodeAnalysis comes last,
// once the fields are filled.
FileResult ResultFor(const Bytes& block, std::optional<std::uint64_t> fileSize) {
  FileResult result;
  result.path = "dir/a \"b\".tga";
  result.probe = 2;
  result.fileSize = fileSize;
  result.analysis.success = true;
  result.analysis.block = block;
  result.analysis.report = "line\r\n\x81\x7E \x80\r\n";
  DecodeAnalysis(result);
  return result;
}

struct BlockRow {
  const char* label;
  Bytes block;
  std::optional<std::uint64_t> fileSize;
};

TEST(HostJsonViewTest, WritesTheDocumentOfTheWholeTreeByteForByte) {
  // Against a file of 28 bytes, the sixteen bytes of "Overlap" at offset 20 reach to 36: they
  // cross the ranges of earlier items and run 8 bytes past the end, which gives the overlapping
  // and beyondEnd lists something to hold.
  const Bytes nested = BlockBuilder()
                           .Name("a.tga", 0)
                           .Item("Header", 1, 0, 18)
                           .Name("Group", 2)
                           .Field("Width", 12, {0x04, 0x00})
                           .Description("pixels \x83\xC0")
                           .Detail("bad \x80 byte")
                           .Field("Text", 18, {'z', 'd', 'a', 0}, 0x3F)
                           .Field("Bytes", 22, {1, 2, 3}, 0x4F)
                           .LevelMark(2)
                           .Item("Image Data", 1, 18, 8)
                           .Field("Row", 18, {1, 2, 3, 4})
                           .LevelMark(1)
                           .Field("Unkown Data", 26, {0xEE, 0xEE})
                           .Field("Overlap", 20, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  // A copy, so that the extra byte does not reach the rows that use the intact block.
  Bytes malformed = nested;
  malformed.push_back(0x09);  // a tag word cut off by the end of the block
  // The levels go 0, 1, 3, 7 without the steps between, and after the mark at 0 comes an item at
  // level 4.
  const Bytes deep = BlockBuilder()
                         .Name("a.tga", 0)
                         .Name("1", 1)
                         .Name("3", 3)
                         .Name("7", 7)
                         .Field("f", 0, {1})
                         .LevelMark(3)
                         .Name("2", 2)
                         .LevelMark(0)
                         .Name("after the mark", 4)
                         .Field("g", 1, {2});
  const BlockRow rows[] = {
      {"nested items, marks, every kind of text", nested, 28},
      {"no file size: no coverage", nested, std::nullopt},
      {"a record that does not fit", malformed, 28},
      {"only the file name", BlockBuilder().Name("a.tga", 0), 0},
      {"an empty block", {}, 0},
      {"levels that skip and a mark that closes the file name", deep, 3},
      {"an item left without its size", BlockBuilder().Name("a.tga", 0).Name("x", 14).Offset(3),
       10},
  };
  for (const BlockRow& row : rows) {
    const FileResult result = ResultFor(row.block, row.fileSize);
    EXPECT_EQ(Streamed(result), WholeDocument(result)) << row.label;
  }
}

// The first result has only a path and a message. The second succeeded and holds a block, but its
// blockProblem is set, so the block must be left out of the document all the same.
TEST(HostJsonViewTest, WritesFailuresLikeTheWholeDocument) {
  FileResult failed;
  failed.path = "missing.tga";
  failed.analysis.message = "[SFStream] \x83\x74\x83\x40\x83\x43\x83\x8B";
  EXPECT_EQ(Streamed(failed), WholeDocument(failed));
  FileResult cut;
  cut.path = "cut.tga";
  cut.fileSize = 5;
  cut.analysis.success = true;
  cut.analysis.block = BlockBuilder().Name("a.tga", 0);
  cut.analysis.blockProblem = "the block is shorter than announced";
  DecodeAnalysis(cut);
  EXPECT_EQ(Streamed(cut), WholeDocument(cut));
}

// The analysis of real files: every sample, and a developer directory of many entries that all
// claim the same field, which makes one overlap with a claimant per entry.
TEST(HostJsonViewTest, WritesTheAnalysesOfGeneratedFilesLikeTheWholeDocument) {
  std::vector<test::SampleFile> files = test::SampleFiles();
  test::TgaBuilder tga = test::SmallGreyImage();
  // The order matters: the fill returns the offset that the directory's entries point to, and the
  // directory returns the offset that the footer needs.
  const std::uint32_t field = tga.AppendFill(16, 0xAB);
  const std::uint32_t directory = tga.AppendDeveloperDirectory(
      std::vector<test::TgaDeveloperEntryFields>(2000, {7, field, 16}));
  tga.AppendFooter(0, directory);
  files.push_back({"developer_2000.tga", tga.bytes()});
  const test::TempDir dir;
  for (const test::SampleFile& file : files) {
    const std::string path = dir.Write(file.name, file.bytes);
    const test::HostRun run = test::RunAnalysis(path);
    ASSERT_EQ(run.result, 1) << file.name;
    FileResult result;
    result.path = path;
    result.probe = 2;
    result.fileSize = file.bytes.size();
    result.analysis.success = true;
    result.analysis.block = *run.data;
    if (run.report) result.analysis.report = test::ReportText(*run.report);
    DecodeAnalysis(result);
    // Without this check two equal documents of a failure would satisfy the comparison below, and
    // the decoded items would go untested.
    ASSERT_TRUE(result.Succeeded()) << file.name << ": " << result.FailureMessage();
    EXPECT_EQ(Streamed(result), WholeDocument(result)) << file.name;
  }
}

}  // namespace
}  // namespace zda::dump
