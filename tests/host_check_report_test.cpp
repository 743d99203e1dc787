// What --check says of each file beyond its verdict (--summary, the JSON keys, --checksum) and the
// report of a whole run (--report as CSV and HTML, --pages): end to end through zda-dump, and the
// pieces that carry a file's entry from a worker to the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/check/report_record.h"
#include "host/views/collection_report.h"
#include "support/run_program.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Bit 3 of the image type tells run-length types (9 to 11) from uncompressed ones (1 to 3). A
// run-length image gets one run packet a row, so no packet crosses a scan line and that rule stays
// silent. A packet counts at most 128 pixels, so the width must not exceed that.
Bytes Tga(const TgaHeaderFields& header, bool footer) {
  TgaBuilder tga(header);
  if ((header.imageType & 8) != 0) {
    Bytes packets;
    for (unsigned row = 0; row < header.height; ++row) {
      PutRunPacket(packets, header.width, Bytes(header.pixelDepth / 8, 7));
    }
    tga.Append(packets);
  } else {
    tga.Append(UncompressedPixels(header));
  }
  if (footer) tga.AppendFooter(0, 0);
  return tga.bytes();
}

// Image type 7, none of the defined ones: warn.
Bytes OddTga() {
  TgaHeaderFields header = TrueColorHeader(2, 2, 24);
  // 7 has bit 3 clear, so Tga writes plain pixels, and the undefined type is the one odd thing in
  // the file.
  header.imageType = 7;
  return Tga(header, true);
}

// Rows of 4 pixels at 8 bits take 4 bytes, already a multiple of 16 bits, so two rows make the
// Length of 8 without padding.
Bytes Raster(std::uint32_t type) {
  SunRasterFields fields;
  fields.width = 4;
  fields.height = 2;
  fields.length = 8;
  fields.type = type;
  return BuildSunRaster(fields, RasterOrder::BIG, 8);
}

// The options go before the caller's, with the language fixed because the tests compare whole
// texts. Two jobs share the files, yet the tests index the lines in the order of the arguments, so
// that order must hold.
Outcome Check(std::vector<std::string> args) {
  args.insert(args.begin(), {"--check", "--lang", "en", "--jobs", "2"});
  return RunProgram(ZDA_DUMP_FILE, std::move(args));
}

// Splits at line feeds only: a carriage return stays at the end of its line, which the CSV test
// relies on, and a final line feed adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps the carriage returns of the CSV. A file that cannot be opened reads as an
// empty string, so the caller's expectations fail instead.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HostCheckReportTest : public ::testing::Test {
 protected:
  // Declared first because members are initialised in order and the ones below write into this
  // folder.
  TempDir dir_;
  // Without a footer it counts as the original format. Its size is 18 bytes of header + 3 x 2 x 3
  // of pixels = 36, which the CSV test expects.
  const std::string original_ = dir_.Write("original.tga", Tga(TrueColorHeader(3, 2, 24), false));
  const std::string rle_ = dir_.Write("rle.tga", Tga(RleTrueColorHeader(4, 2, 32), true));
  const std::string raster_ = dir_.Write("image.ras", Raster(1));
  const std::string encoded_ = dir_.Write("encoded.ras", Raster(2));
  const std::string odd_ = dir_.Write("odd.tga", OddTga());
  // "abc", whose SHA-256 every implementation is tested with.
  const std::string text_ = dir_.Write("abc.tga", Bytes{'a', 'b', 'c'});
};

TEST_F(HostCheckReportTest, SummarySaysWhatEachFileIs) {
  const Outcome run = Check({"--summary", original_, rle_, raster_, encoded_, odd_, text_});
  const std::vector<std::string> lines = Lines(run.out);
  // Six files and the closing total. It is an ASSERT because the lines are indexed next.
  ASSERT_EQ(lines.size(), 7u) << run.out << run.err;
  // This file lacks a footer, but that finding is only info: the line leaves it out, while the CSV
  // report lists it.
  EXPECT_EQ(lines[0], "ok   " + original_ + ": TGA original, 3 x 2, 24 bits, uncompressed");
  EXPECT_EQ(lines[1], "ok   " + rle_ + ": TGA 2.0, 4 x 2, 32 bits, RLE");
  EXPECT_EQ(lines[2], "ok   " + raster_ + ": Sun raster RT_STANDARD, 4 x 2, 8 bits, uncompressed");
  EXPECT_EQ(lines[3], "ok   " + encoded_ + ": Sun raster RT_BYTE_ENCODED, 4 x 2, 8 bits, RLE");
  EXPECT_EQ(lines[4],
            "warn " + odd_ + ": TGA 2.0, 2 x 2, 24 bits, uncompressed; tga-image-type-undefined");
  EXPECT_EQ(lines[5], "fail " + text_ + ": not recognised as TGA or Sun raster; larger-than-file");
  // The file not recognised is counted within the fails, so 4 + 1 + 1 makes 6. What follows "in"
  // is not compared.
  EXPECT_TRUE(lines[6].starts_with("6 files: 4 ok, 1 warn, 1 fail (1 not recognised) in "))
      << lines[6];
}

TEST_F(HostCheckReportTest, JsonLinesCarryTheFactsAndWithChecksumTheDigest) {
  const Outcome run = Check({"--json", "--checksum", rle_, text_});
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out << run.err;
  const Json rle = Json::parse(lines[0]);
  EXPECT_EQ(rle["format"], "TGA");
  EXPECT_EQ(rle["formatVersion"], "2.0");
  EXPECT_EQ(rle["width"], 4);
  EXPECT_EQ(rle["height"], 2);
  EXPECT_EQ(rle["depth"], 32);
  EXPECT_EQ(rle["compression"], "rle");
  const Json text = Json::parse(lines[1]);
  for (const char* key : {"format", "formatVersion", "width", "height", "depth", "compression"}) {
    // The keys must be present with a null value, not left out: operator[] on a const Json cannot
    // add a missing one.
    EXPECT_TRUE(text[key].is_null()) << key;
  }
  EXPECT_EQ(text["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Without --checksum no file is hashed.
  EXPECT_FALSE(Json::parse(Lines(Check({"--json", rle_}).out)[0]).contains("sha256"));
}

TEST_F(HostCheckReportTest, RefusesReportOptionsOutOfPlace) {
  // The first list spells out its type because the range's element type cannot be deduced from
  // nested braces alone.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--checksum", original_},
                                               {"--summary", "--json", original_},
                                               {"--summary", "--format", "github", original_}}) {
    const Outcome run = Check(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
  // Run without the helper, which would add the very option whose absence is tested.
  const Outcome run = RunProgram(ZDA_DUMP_FILE, {"--report", "r.csv", original_});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--check"), std::string::npos) << run.err;
}

TEST_F(HostCheckReportTest, WritesTheCsvReportOfEveryFile) {
  const std::string quoted = dir_.Write("a, \"b\".tga", Tga(TrueColorHeader(2, 2, 24), true));
  // The extension in capitals must still choose CSV.
  const fs::path report = dir_.Path() / "report.CSV";
  const Outcome run = Check({"--report", report.string(), original_, quoted, text_});
  // One failing file, here abc.tga, is enough for status 1; the report is written all the same.
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> rows = Lines(Read(report));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "position,path,verdict,notRecognised,format,formatVersion,width,height,depth,"
            "compression,fileSize,sha256,reasons\r");
  EXPECT_TRUE(rows[1].starts_with("0," + original_ + ",ok,false,TGA,original,3,2,24,none,36,"))
      << rows[1];
  EXPECT_TRUE(rows[1].ends_with(",tga-no-footer\r")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("1,\"" + dir_.Path().string() + "/a, \"\"b\"\".tga\",ok,"))
      << rows[2];
  // Six empty fields stand for the facts from format to compression, then comes the size of 3. The
  // digest is there though --checksum was not given.
  EXPECT_TRUE(
      rows[3].starts_with("2," + text_ +
                          ",fail,true,,,,,,,3,"
                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad,"))
      << rows[3];
}

TEST_F(HostCheckReportTest, WritesTheHtmlReportAndThePagesItLinksTo) {
  const fs::path report = dir_.Path() / "out" / "report.html";
  // Only the report's own folder is made here; the run has to create the one for the pages.
  fs::create_directories(report.parent_path());
  const fs::path pages = dir_.Path() / "out" / "pages of files";
  const Outcome run =
      Check({"--report", report.string(), "--pages", pages.string(), original_, rle_});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string html = Read(report);
  EXPECT_NE(html.find("content=\"default-src 'none'; script-src 'sha256-"), std::string::npos);
  // 16 is the length of the marker searched for, so model is where the JSON starts. It ends at the
  // next closing script tag.
  const std::size_t model = html.find("id=\"zda-report\">") + 16;
  const Json json = Json::parse(html.substr(model, html.find("</script>", model) - model));
  // The link is relative to the report's folder, with spaces percent-encoded and a final slash so
  // that a page's name can follow it.
  EXPECT_EQ(json["run"]["pages"], "pages%20of%20files/");
  EXPECT_EQ(json["run"]["zdaDump"].get<std::string>().empty(), false);
  ASSERT_EQ(json["files"].size(), 2u);
  // Each file is an array, not an object, so the tests go by column: 1 is the verdict, 10 the
  // reasons, 11 the page's name. A change in the column order must be made here too.
  EXPECT_EQ(json["files"][1][11], "000001-rle.tga.html");
  EXPECT_TRUE(fs::is_regular_file(pages / "000000-original.tga.html"));
  EXPECT_NE(Read(pages / "000001-rle.tga.html").find("<!DOCTYPE html>"), std::string::npos);
}

// --quiet leaves lines out, never files of the report; the report's rules are those in force.
TEST_F(HostCheckReportTest, TheReportKeepsEveryFileAndTheSeveritiesTheRunSet) {
  const fs::path report = dir_.Path() / "report.html";
  const Outcome run =
      Check({"--quiet", "--summary", "--rule", "tga-image-type-undefined=fail", "--rule",
             "tga-no-footer=ignore", "--report", report.string(), original_, odd_});
  const std::vector<std::string> lines = Lines(run.out);
  // The ok line of original.tga is left out, but the total still counts it.
  ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
  EXPECT_EQ(lines[0],
            "fail " + odd_ + ": TGA 2.0, 2 x 2, 24 bits, uncompressed; tga-image-type-undefined");
  EXPECT_TRUE(lines[1].starts_with("2 files: 1 ok, 0 warn, 1 fail in ")) << lines[1];
  const std::string html = Read(report);
  const std::size_t model = html.find("id=\"zda-report\">") + 16;
  const Json json = Json::parse(html.substr(model, html.find("</script>", model) - model));
  ASSERT_EQ(json["files"].size(), 2u);
  EXPECT_EQ(json["files"][0][1], "ok");
  // The missing footer would be a reason here; the rule set to ignore removes it.
  EXPECT_EQ(json["files"][0][10], Json::array());
  EXPECT_EQ(json["files"][1][1], "fail");
  std::map<std::string, std::string> severities;
  for (const Json& rule : json["rules"]) severities[rule[0]] = rule[1];
  EXPECT_EQ(severities["tga-image-type-undefined"], "fail");
  EXPECT_EQ(severities["tga-no-footer"], "ignore");
  // A rule the command line does not name keeps its default severity.
  EXPECT_EQ(severities["tga-extension-size-not-495"], "warn");
}

TEST(ReportPieces, PageNamesStayInsideTheFolderAndApart) {
  const struct {
    std::uint64_t position;
    const char* path;
    const char* name;
  } cases[] = {
      {0, "photo.tga", "000000-photo.tga.html"},
      {7, "../../etc/passwd", "000007-passwd.html"},
      {8, "C:\\textures\\a b&c.tga", "000008-a_b_c.tga.html"},
      {1234567, "..", "1234567-...html"},
      {9, "\xE5\x86\x99\xE7\x9C\x9F.tga", "000009-______.tga.html"},
  };
  for (const auto& each : cases) {
    // The position keeps equal names apart, padded to at least six digits. Only what follows the
    // last slash or backslash is used, and each byte outside the accepted set becomes an
    // underscore: the two characters of three UTF-8 bytes each give six.
    EXPECT_EQ(dump::PageFileName(each.position, each.path), each.name) << each.path;
  }
  // Six digits and a dash, the name cut from 300 to 80 characters, and ".html".
  EXPECT_EQ(dump::PageFileName(1, std::string(300, 'x')).size(), 7u + 80u + 5u);
}

TEST(ReportPieces, CsvFieldsAreQuotedAsRfc4180Says) {
  // A space alone calls for no quotes; a comma, a quote or a line break does, and inner quotes are
  // doubled.
  EXPECT_EQ(dump::CsvField("plain name.tga"), "plain name.tga");
  EXPECT_EQ(dump::CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(dump::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(dump::CsvField("two\nlines\r"), "\"two\nlines\r\"");
}

TEST(ReportPieces, AnEntryCrossesFromWorkerToParentWhole) {
  dump::ReportEntry entry;
  entry.position = 42;
  // Digits, colons and a line feed in the path would mislead a decoder that searched the text for
  // separators.
  entry.path = "odd:12:name\nwith 3: colons.tga";
  entry.verdict = dump::Verdict::WARN;
  entry.fileSize = 1234;
  entry.image = dump::ImageFacts{"TGA", "2.0", 640, 480, 24, "rle"};
  entry.sha256 = std::string(64, 'f');
  entry.rules = {"tga-no-footer", "coverage-gap"};
  entry.page = true;
  const std::string encoded = dump::EncodeReportEntry(entry);
  const std::optional<dump::ReportEntry> decoded = dump::DecodeReportEntry(encoded);
  ASSERT_TRUE(decoded);
  // Encoding again compares all the encoded fields at once. The checks below compare with the
  // entry itself, since a field the encoder dropped would go unnoticed here.
  EXPECT_EQ(dump::EncodeReportEntry(*decoded), encoded);
  EXPECT_EQ(decoded->path, entry.path);
  EXPECT_EQ(decoded->image->width, 640u);
  EXPECT_EQ(decoded->rules, entry.rules);
  // Cut anywhere, or padded, it is not an entry.
  for (std::size_t size = 0; size < encoded.size(); ++size) {
    EXPECT_FALSE(dump::DecodeReportEntry(encoded.substr(0, size))) << size;
  }
  // A whole entry with more behind it is refused, so the decoder must use up its input exactly.
  EXPECT_FALSE(dump::DecodeReportEntry(encoded + "0:"));
}

}  // namespace
}  // namespace zda::test
