// The rules of zda-dump --check, run on the plug-in's own analysis of small files built here: each
// rule fires on its fixture (and nothing else does), and none fires on the sound files they are
// made from. Every rule of the table has a fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "host/model/examine.h"
#include "host/model/picture.h"
#include "host/model/rules.h"
#include "host/plugin/plugin.h"
#include "host/views/check_view.h"
#include "support/block_builder.h"
#include "support/run_program.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using dump::Finding;

// ---------------------------------------------------------------------------------------------
// Fixtures: a sound file of each kind, and the same file with one thing wrong.

// A 2 x 2 true-colour image of 24 bits, ending in a TGA 2.0 footer without areas.
TgaHeaderFields TrueColor2x2() {
  return TrueColorHeader(2, 2, 24);
}

Bytes Tga(const TgaHeaderFields& header, const Bytes& pixels, bool footer = true) {
  TgaBuilder tga(header);
  tga.Append(pixels);
  if (footer) tga.AppendFooter(0, 0);
  return tga.bytes();
}

Bytes Pixels(const TgaHeaderFields& header) {
  return UncompressedPixels(header);
}

Bytes WithHeader(const std::function<void(TgaHeaderFields&)>& change, bool footer = true) {
  TgaHeaderFields header = TrueColor2x2();
  change(header);
  return Tga(header, Pixels(header), footer);
}

// A file with an extension area: the 2 x 2 image, then what add appends before the area (it may
// point the area's offsets at it), then the area, what follows it, and the footer.
Bytes WithExtension(const std::function<void(TgaBuilder&, TgaExtensionFields&)>& before,
                    std::size_t afterArea = 0) {
  const TgaHeaderFields header = TrueColor2x2();
  TgaBuilder tga(header);
  tga.Append(Pixels(header));
  TgaExtensionFields area;
  before(tga, area);
  const std::uint32_t extension = tga.AppendExtensionArea(area);
  tga.AppendFill(afterArea, 0x5A);
  tga.AppendFooter(extension, 0);
  return tga.bytes();
}

// A postage stamp of width x height 24-bit pixels, pointed at by the area.
void AppendStamp(TgaBuilder& tga, TgaExtensionFields& area, std::uint8_t width,
                 std::uint8_t height) {
  area.postageStampOffset = tga.Append({width, height});
  tga.AppendFill(std::size_t{width} * height * 3, 0x44);
}

// A run-length image of 2 x 2 pixels whose one run packet of four covers both rows.
Bytes RunAcrossRows(bool footer) {
  const TgaHeaderFields header = RleTrueColorHeader(2, 2, 24);
  Bytes pixels;
  PutRunPacket(pixels, 4, {1, 2, 3});
  return Tga(header, pixels, footer);
}

// A run-length image of 4 x 1 pixels whose packets hold 6: the second runs 2 past the image.
Bytes RunPastImage(bool footer) {
  const TgaHeaderFields header = RleTrueColorHeader(4, 1, 24);
  Bytes pixels;
  PutRunPacket(pixels, 3, {1, 2, 3});
  PutRunPacket(pixels, 3, {4, 5, 6});
  return Tga(header, pixels, footer);
}

// The same image, a packet a row.
Bytes RunsByRow() {
  const TgaHeaderFields header = RleTrueColorHeader(2, 2, 24);
  Bytes pixels;
  PutRunPacket(pixels, 2, {1, 2, 3});
  PutRawPacket(pixels, 2, {1, 2, 3, 4, 5, 6});
  return Tga(header, pixels);
}

// A developer area after the image data (which ends at 30) and gap bytes: a field of 6 bytes and,
// when overlapping, a second field on its bytes 2 to 5.
Bytes WithDeveloperFields(std::size_t gap, bool overlapping) {
  const TgaHeaderFields header = TrueColor2x2();
  TgaBuilder tga(header);
  tga.Append(Pixels(header));
  tga.AppendFill(gap, 0xEE);
  const std::uint32_t field = tga.Append({'D', 'E', 'V', '1', '2', '3'});
  std::vector<TgaDeveloperEntryFields> entries = {{1, field, 6}};
  if (overlapping) entries.push_back({2, field + 2, 4});
  const std::uint32_t directory = tga.AppendDeveloperDirectory(entries);
  tga.AppendFooter(0, directory);
  return tga.bytes();
}

// A 4 x 2 raster of 8 bits, Length 8, followed by extra bytes.
Bytes Raster(const std::function<void(SunRasterFields&)>& change, std::size_t extra = 0) {
  SunRasterFields fields;
  fields.width = 4;
  fields.height = 2;
  fields.depth = 8;
  fields.length = 8;
  change(fields);
  return BuildSunRaster(fields, RasterOrder::BIG, 8 + extra);
}

// A 2 x 2 image of 32-bit pixels with 8 attribute bits, each pixel's alpha as given.
Bytes Alpha32(std::initializer_list<std::uint8_t> alphas) {
  TgaHeaderFields header = TrueColorHeader(2, 2, 32);
  header.imageDescriptor = 0x08;
  Bytes pixels;
  for (const std::uint8_t alpha : alphas) pixels.insert(pixels.end(), {0x10, 0x20, 0x30, alpha});
  return Tga(header, pixels);
}

// A 2 x 2 image of 8-bit indices into a map of entries 3 and 4 (First Entry Index 3), 24 bits
// each; the image data starts at 18 + 6.
Bytes Mapped(const Bytes& indices) {
  TgaHeaderFields header = TrueColor2x2();
  header.imageType = 1;
  header.colorMapType = 1;
  header.firstEntryIndex = 3;
  header.colorMapLength = 2;
  header.colorMapEntrySize = 24;
  header.pixelDepth = 8;
  TgaBuilder tga(header);
  tga.Append({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00});  // entry 3 red, entry 4 green
  tga.Append(indices);
  tga.AppendFooter(0, 0);
  return tga.bytes();
}

// A 16 x 2 run-length raster of 8 bits whose Length, 32, is the decoded size, as some writers
// store it: one escape of count runs bytes of 0x11 (count + 1 of them) is all its data.
Bytes LengthIsDecodedSize(std::uint8_t count) {
  SunRasterFields fields;
  fields.width = 16;
  fields.height = 2;
  fields.length = 32;
  fields.type = 2;  // RT_BYTE_ENCODED
  Bytes file = SunRasterHeaderBytes(fields, RasterOrder::BIG);
  file.insert(file.end(), {0x80, count, 0x11});
  return file;
}

struct RuleCase {
  const char* rule;  // the rule the fixture is for; "" for a sound file
  const char* name;
  std::function<Bytes()> make;
  std::set<std::string> found;                         // every finding's id
  std::optional<std::uint64_t> offset = std::nullopt;  // of the rule's finding
};

std::vector<RuleCase> Cases() {
  return {
      {"", "sound.tga", [] { return WithHeader([](auto&) {}); }, {}},
      {"", "sound-rle.tga", RunsByRow, {}},
      {"",
       "sound-stamp.tga",
       [] { return WithExtension([](auto& tga, auto& area) { AppendStamp(tga, area, 2, 1); }); },
       {}},
      {"", "sound.ras", [] { return Raster([](auto&) {}); }, {}},
      {"",
       "sound-alpha.tga",
       [] {
         return Alpha32({0, 255, 128, 0});
       },
       {}},
      {"",
       "sound-mapped.tga",
       [] {
         return Mapped({3, 4, 4, 3});
       },
       {}},
      {"tga-image-type-undefined",
       "type7.tga",
       [] { return WithHeader([](auto& h) { h.imageType = 7; }); },
       {"tga-image-type-undefined"},
       2},
      {"tga-color-map-type-undefined",
       "map2.tga",
       [] {
         return WithHeader([](auto& h) {
           h.colorMapType = 2;
           h.colorMapEntrySize = 24;
         });
       },
       {"tga-color-map-type-undefined"},
       1},
      {"tga-pixel-depth-undefined",
       "depth13.tga",
       [] { return WithHeader([](auto& h) { h.pixelDepth = 13; }); },
       {"tga-pixel-depth-undefined"},
       16},
      {"tga-color-map-entry-size-undefined",
       "entry20.tga",
       [] {
         TgaHeaderFields header = TrueColor2x2();
         header.imageType = 1;
         header.colorMapType = 1;
         header.colorMapLength = 2;
         header.colorMapEntrySize = 20;
         header.pixelDepth = 8;
         TgaBuilder tga(header);
         tga.AppendFill(6, 0x10);  // two entries of three bytes
         tga.Append({0, 1, 1, 0});
         tga.AppendFooter(0, 0);
         return tga.bytes();
       },
       {"tga-color-map-entry-size-undefined"},
       7},
      {"tga-descriptor-reserved-bits",
       "interleaved.tga",
       [] { return WithHeader([](auto& h) { h.imageDescriptor = 0x40; }); },
       {"tga-descriptor-reserved-bits"},
       17},
      {"tga-attribute-bits-exceed-pixel",
       "alpha24.tga",
       [] { return WithHeader([](auto& h) { h.imageDescriptor = 0x08; }); },
       {"tga-attribute-bits-exceed-pixel"},
       17},
      {"tga-color-mapped-without-map",
       "nomap.tga",
       [] {
         return WithHeader([](auto& h) {
           h.imageType = 1;
           h.pixelDepth = 8;
         });
       },
       {"tga-color-mapped-without-map"},
       1},
      {"tga-color-map-fields-without-map",
       "map-fields.tga",
       [] { return WithHeader([](auto& h) { h.colorMapEntrySize = 24; }); },
       {"tga-color-map-fields-without-map"},
       3},
      {"tga-no-footer",
       "old.tga",
       [] { return WithHeader([](auto&) {}, false); },
       {"tga-no-footer"}},
      {"tga-extension-size-not-495",
       "ext494.tga",
       [] { return WithExtension([](auto&, auto& area) { area.extensionSize = 494; }); },
       {"tga-extension-size-not-495"},
       30},
      {"tga-offset-inside-structure",
       "scanline-in-stamp.tga",
       [] {
         return WithExtension([](auto& tga, auto& area) {
           AppendStamp(tga, area, 1, 1);
           area.scanLineOffset = area.postageStampOffset;  // the table would be the stamp
         });
       },
       {"tga-offset-inside-structure"},
       35 + 490},
      {"tga-rle-crosses-scan-line",
       "across.tga",
       [] { return RunAcrossRows(true); },
       {"tga-rle-crosses-scan-line"},
       18},
      {"tga-original-rle-crosses-scan-line",
       "old-across.tga",
       [] { return RunAcrossRows(false); },
       {"tga-no-footer", "tga-original-rle-crosses-scan-line"},
       18},
      {"tga-rle-pixels-past-image",
       "past-image.tga",
       [] { return RunPastImage(true); },
       {"tga-rle-crosses-scan-line", "tga-rle-pixels-past-image"},
       18 + 4},
      // The original format too, whose packets may cross scan lines.
      {"tga-rle-pixels-past-image",
       "old-past-image.tga",
       [] { return RunPastImage(false); },
       {"tga-no-footer", "tga-original-rle-crosses-scan-line", "tga-rle-pixels-past-image"},
       18 + 4},
      {"tga-postage-stamp-too-large",
       "stamp65.tga",
       [] { return WithExtension([](auto& tga, auto& area) { AppendStamp(tga, area, 65, 1); }); },
       {"tga-postage-stamp-too-large"},
       30},
      {"tga-color-index-past-map",
       "index-past-map.tga",
       [] {
         return Mapped({3, 4, 5, 2});
       },  // 5 and 2: past the end, before the first
       {"tga-color-index-past-map"},
       18 + 6 + 2},
      {"tga-alpha-all-zero",
       "alpha-zero.tga",
       [] {
         return Alpha32({0, 0, 0, 0});
       },
       {"tga-alpha-all-zero"},
       17},
      {"tga-alpha-unused",
       "alpha-255.tga",
       [] {
         return Alpha32({255, 255, 255, 255});
       },
       {"tga-alpha-unused"},
       16},
      {"ras-type-undefined",
       "type6.ras",
       [] { return Raster([](auto& f) { f.type = 6; }); },
       {"ras-type-undefined"},
       20},
      {"ras-map-type-undefined",
       "map3.ras",
       [] { return Raster([](auto& f) { f.mapType = 3; }); },
       {"ras-map-type-undefined"},
       24},
      {"ras-depth-undefined",
       "depth4.ras",
       [] {
         // 4 pixels of 4 bits: rows of 2 bytes, Length 4 agrees.
         return Raster([](auto& f) {
           f.depth = 4;
           f.length = 4;
         });
       },
       {"ras-depth-undefined", "trailing-data"},
       12},
      {"ras-length-mismatch",
       "length6.ras",
       [] { return Raster([](auto& f) { f.length = 6; }); },
       {"ras-length-mismatch", "trailing-data"},
       16},
      {"unknown-data",
       "between.tga",
       [] { return WithExtension([](auto&, auto&) {}, 10); },
       {"unknown-data"},
       30 + 495},
      {"trailing-data",
       "trailing.ras",
       [] { return Raster([](auto&) {}, 5); },
       {"trailing-data"},
       40},
      {"coverage-gap",
       "gap.tga",
       [] { return WithDeveloperFields(3, false); },
       {"coverage-gap"},
       30},
      {"coverage-overlap",
       "overlap.tga",
       [] { return WithDeveloperFields(0, true); },
       {"coverage-overlap"},
       32},
  };
}

class HostCheckRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    plugin_ = dump::Plugin::Load(ZDA_PLUGIN_FILE, &reason);
    ASSERT_TRUE(plugin_) << reason;
    plugin_->SetLanguage(dump::LANGUAGE_ENGLISH);
  }

  std::vector<Finding> Check(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.Write(name, bytes);
    dump::FileResult result = dump::Examine(*plugin_, path);
    EXPECT_TRUE(result.Succeeded()) << name << ": " << result.FailureMessage();
    dump::AddPicture(result, dump::PictureFor::RULES);
    return dump::CheckFile(result, *dump::OpenFileBytes(path));
  }

  TempDir dir_;
  std::unique_ptr<dump::Plugin> plugin_;
};

TEST_F(HostCheckRulesTest, EachRuleFiresOnItsFixtureAndNoneOnSoundFiles) {
  for (const RuleCase& row : Cases()) {
    const std::vector<Finding> findings = Check(row.name, row.make());
    std::set<std::string> ids;
    for (const Finding& finding : findings) {
      ids.insert(finding.id);
      EXPECT_FALSE(finding.text.empty()) << row.name;
      if (finding.id == row.rule) {
        EXPECT_EQ(finding.offset, row.offset) << row.name << ": " << finding.text;
      }
    }
    EXPECT_EQ(ids, row.found) << row.name;
  }
}

// --check's worker spares the report, the coverage, the hint and the probe of a file the analysis
// took, yet finds what the views find: the same findings, decoding, format and failure, on every
// fixture, on a failure and on a file not recognised.
TEST_F(HostCheckRulesTest, TheCheckExaminesAsTheViewsDoWithoutWhatItsLineOmits) {
  std::vector<std::string> paths;
  for (const RuleCase& row : Cases()) paths.push_back(dir_.Write(row.name, row.make()));
  paths.push_back(dir_.Write("short.tga", Tga(TrueColor2x2(), {1, 2, 3}, false)));
  paths.push_back(dir_.Write("renamed.dat", Tga(TrueColor2x2(), Bytes(12, 0), true)));
  for (const char* sample : {"sample.tga", "sample.ras"}) {
    paths.push_back((std::filesystem::path(ZDA_SOURCE_DIR) / "samples" / sample).string());
  }
  const auto same = [](const Finding& a, const Finding& b) {
    return a.id == b.id && a.severity == b.severity && a.text == b.text && a.offset == b.offset &&
           a.size == b.size;
  };
  for (const std::string& path : paths) {
    const dump::FileResult views = dump::Examine(*plugin_, path);
    const dump::FileResult check = dump::Examine(*plugin_, path, dump::FOR_CHECK);
    EXPECT_TRUE(std::equal(views.findings.begin(), views.findings.end(), check.findings.begin(),
                           check.findings.end(), same))
        << path;
    EXPECT_EQ(views.probe, check.probe) << path;
    EXPECT_EQ(views.Succeeded(), check.Succeeded()) << path;
    EXPECT_EQ(views.FailureMessage(), check.FailureMessage()) << path;
    EXPECT_EQ(views.fileSize, check.fileSize) << path;
    EXPECT_FALSE(check.analysis.report) << path;
    EXPECT_FALSE(check.coverage) << path;
    if (path.ends_with(".dat")) {
      EXPECT_TRUE(views.diagnosis && views.diagnosis->tgaLook) << path;
    }
    if (views.diagnosis && check.diagnosis) {
      EXPECT_EQ(views.diagnosis->text, check.diagnosis->text) << path;
      EXPECT_FALSE(check.diagnosis->tgaLook) << path;
    } else {
      EXPECT_EQ(views.diagnosis.has_value(), check.diagnosis.has_value()) << path;
    }
  }
}

// The tree, --json (which the page draws) and --check say the same of every fixture: --json's
// warnings are --check's reasons, the tree's checks section lists each of them in order, and
// each mark beside a field names one of them and sits on the field its first byte is in.
TEST_F(HostCheckRulesTest, TheViewsShowWhatTheCheckFinds) {
  using Json = nlohmann::json;
  const std::regex field(R"(^0x([0-9A-F]+) +\d+  0x([0-9A-F]+) +\d+  14 .*)");
  const std::regex mark(R"(\[(info|warn|fail): ([a-z0-9-]+)\])");
  const std::vector<RuleCase> cases = Cases();
  std::vector<std::string> paths;
  for (const RuleCase& row : cases) paths.push_back(dir_.Write(row.name, row.make()));

  // One run of each view over every fixture: a run of zda-dump is dear under memcheck.
  const auto over = [&](std::vector<std::string> options) {
    options.insert(options.end(), paths.begin(), paths.end());
    return RunProgram(ZDA_DUMP_FILE, options);
  };
  const Outcome check = over({"--check", "--json"});
  const Outcome json = over({"--json", "--lang", "en"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Outcome tree = over({"--color", "never", "--lang", "en"});
  ASSERT_EQ(tree.status, 0) << tree.err;
  std::istringstream checkLines(check.out);
  std::istringstream jsonLines(json.out);
  std::istringstream treeLines(tree.out);
  std::string treeLine;
  std::getline(treeLines, treeLine);

  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].name);
    std::string line;
    ASSERT_TRUE(std::getline(checkLines, line));
    const Json checked = Json::parse(line);
    ASSERT_EQ(checked["path"], paths[index]);
    const Json reasons = checked["reasons"];
    ASSERT_TRUE(std::getline(jsonLines, line));
    const Json document = Json::parse(line);
    ASSERT_EQ(document["path"], paths[index]);
    EXPECT_EQ(document["warnings"], reasons);

    // This file's part of the tree: from its heading to the next file's.
    ASSERT_TRUE(treeLine.starts_with(paths[index] + "  (")) << treeLine;
    const std::string next = index + 1 < paths.size() ? paths[index + 1] + "  (" : "";
    std::vector<std::string> listed;
    bool inChecks = false;
    bool inReport = false;
    while (std::getline(treeLines, treeLine) && (next.empty() || !treeLine.starts_with(next))) {
      if (treeLine.starts_with("checks (")) inChecks = true;
      if (inChecks && treeLine.empty()) inReport = true;  // the report follows
      if (inReport) continue;
      if (inChecks && treeLine.starts_with("  ")) listed.push_back(treeLine);
      std::smatch place;
      if (inChecks || !std::regex_match(treeLine, place, field)) continue;
      const std::uint64_t begin = std::stoull(place[1], nullptr, 16);
      const std::uint64_t end =
          begin + std::max<std::uint64_t>(std::stoull(place[2], nullptr, 16), 1);
      for (auto at = std::sregex_iterator(treeLine.begin(), treeLine.end(), mark);
           at != std::sregex_iterator(); ++at) {
        const std::string id = (*at)[2];
        const auto named = std::find_if(reasons.begin(), reasons.end(), [&](const Json& reason) {
          return reason["id"] == id && reason["offset"].is_number() &&
                 reason["offset"].get<std::uint64_t>() >= begin &&
                 reason["offset"].get<std::uint64_t>() < end;
        });
        EXPECT_NE(named, reasons.end()) << "a mark of no finding in this field: " << treeLine;
      }
    }
    ASSERT_EQ(listed.size(), reasons.size()) << tree.out;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const Json& reason = reasons[i];
      EXPECT_TRUE(listed[i].starts_with("  " + reason["severity"].get<std::string>())) << listed[i];
      EXPECT_NE(listed[i].find(": " + reason["id"].get<std::string>() + ": "), std::string::npos)
          << listed[i];
      if (reason["offset"].is_number()) {
        EXPECT_NE(listed[i].find("(" + std::to_string(reason["offset"].get<std::uint64_t>()) + ")"),
                  std::string::npos)
            << listed[i];
      }
    }
  }
}

// The mark on the field a finding concerns, and the section under the coverage.
TEST_F(HostCheckRulesTest, TheTreeMarksTheFieldAFindingStartsIn) {
  TgaBuilder tga(TrueColor2x2());
  tga.Append(Pixels(TrueColor2x2()));
  tga.AppendFill(36, 0x00);
  const std::string path = dir_.Write("trailing.tga", tga.bytes());
  const Outcome tree = RunProgram(ZDA_DUMP_FILE, {"--color", "never", "--lang", "en", path});
  EXPECT_NE(tree.out.find("Unkown Data  [warn: trailing-data]\n"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("checks (as zda-dump --check finds them): 1 warn, 1 info\n"
                          "  info: tga-no-footer: "),
            std::string::npos)
      << tree.out;
  EXPECT_NE(tree.out.find("  warn at 0x001E (30): trailing-data: 36 bytes after"),
            std::string::npos)
      << tree.out;
}

// A finding that common readers refuse the file for fails it, though the plug-in analysed it; the
// tree counts it apart from the warnings.
TEST_F(HostCheckRulesTest, FindingsReadersRefuseFailTheFile) {
  std::set<std::string> failing;
  for (const dump::Rule& rule : dump::CheckRules()) {
    if (rule.severity == dump::Severity::FAIL) failing.insert(rule.id);
  }
  EXPECT_EQ(failing,
            (std::set<std::string>{"tga-color-map-type-undefined", "tga-rle-pixels-past-image",
                                   "ras-type-undefined", "ras-map-type-undefined"}));
  for (const RuleCase& row : Cases()) {
    SCOPED_TRACE(row.name);
    const std::string path = dir_.Write(row.name, row.make());
    dump::FileResult result = dump::Examine(*plugin_, path);
    dump::AddPicture(result, dump::PictureFor::RULES);
    const dump::CheckResult judged = dump::JudgeFile(result, *dump::OpenFileBytes(path));
    const bool fails = failing.count(row.rule) == 1;
    EXPECT_EQ(judged.verdict == dump::Verdict::FAIL, fails);
    EXPECT_FALSE(judged.notRecognised);
  }
  const Outcome tree = RunProgram(
      ZDA_DUMP_FILE, {"--color", "never", "--lang", "en", dir_.Write("p.tga", RunPastImage(true))});
  EXPECT_NE(tree.out.find("checks (as zda-dump --check finds them): 1 fail, 1 warn, 0 info\n"),
            std::string::npos)
      << tree.out;
}

TEST_F(HostCheckRulesTest, NamesThePacketThatRunsPastTheImage) {
  const std::vector<Finding> findings = Check("past.tga", RunPastImage(true));
  const auto past = std::find_if(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.id == "tga-rle-pixels-past-image";
  });
  ASSERT_NE(past, findings.end());
  EXPECT_EQ(past->offset, 18u + 4);
  EXPECT_EQ(past->size, 4u);
  EXPECT_EQ(past->text,
            "the run-length packets hold 6 pixels, 2 more than the 4 x 1 image (4): this packet "
            "runs past its last pixel");
}

// Four run packets of 16 pixels of 8 bits in a run-length image 4 pixels high of the width given:
// with a width of 40, the plug-in walks on into the footer.
Bytes RunLengthRows(std::uint16_t width, bool footer) {
  Bytes pixels;
  for (int row = 0; row < 4; ++row) PutRunPacket(pixels, 16, {0x42});
  return Tga(RleTrueColorHeader(width, 4, 8), pixels, footer);
}

struct CauseCase {
  const char* name;
  std::function<Bytes()> make;
  const char* id;     // of the failure, or the finding
  const char* cause;  // what its text ends with
};

// Where the reason names the symptom, its text goes on with the cause: the width that the
// packets before the footer make, the signature of a footer that bytes appended hid, how much of
// a file cut at its end is there, the Length that a Sun raster's sides give.
TEST_F(HostCheckRulesTest, ReasonsNameTheCause) {
  const std::vector<CauseCase> cases = {
      {"wide.tga", [] { return RunLengthRows(40, true); }, "rle-packet-past-end",
       "; the packets up to the TGA 2.0 footer hold 64 pixels = 16 x 4, not the 40 x 4 the "
       "header gives"},
      {"cut-rle.tga",
       [] {
         Bytes file = RunLengthRows(16, false);
         file.resize(file.size() - 2);  // the last row's packet
         return file;
       },
       "rle-ends-early",
       "; truncated: the packets in the file hold 48 of the 16 x 4 = 64 pixels (75 %)"},
      {"appended.tga",
       [] {
         Bytes file = WithHeader([](auto&) {});
         file.push_back(0);
         return file;
       },
       "tga-no-footer",
       "no TGA 2.0 footer at the end of the file: the footer's signature stands 1 byte before the "
       "end (bytes appended to a TGA 2.0 file)"},
      {"cut.tga",
       [] {
         Bytes file = Tga(TrueColorHeader(10, 10, 24), Bytes(300, 7), false);
         file.resize(TGA_HEADER_BYTES + 57);
         return file;
       },
       "larger-than-file", "; truncated: 57 of the 300 bytes needed (19 %) are in the file"},
      {"length20.ras", [] { return Raster([](auto& f) { f.length = 20; }); }, "larger-than-file",
       "; Width x Height x Depth (4 x 2 x 8 bits, rows rounded up to 16 bits) give a Length of 8, "
       "not 20"},
      {"length-cut.ras",
       [] {
         Bytes file = Raster([](auto& f) { f.length = 20; });
         file.resize(file.size() - 4);
         return file;
       },
       "larger-than-file",
       "; Width x Height x Depth (4 x 2 x 8 bits, rows rounded up to 16 bits) give a Length of 8, "
       "not 20; truncated: 4 of the 8 bytes needed (50 %) are in the file"},
  };
  for (const CauseCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path = dir_.Write(row.name, row.make());
    dump::FileResult result = dump::Examine(*plugin_, path);
    dump::AddPicture(result, dump::PictureFor::RULES);
    const dump::CheckResult judged = dump::JudgeFile(result, *dump::OpenFileBytes(path));
    const auto reason = std::find_if(judged.reasons.begin(), judged.reasons.end(),
                                     [&](const Finding& finding) { return finding.id == row.id; });
    ASSERT_NE(reason, judged.reasons.end()) << judged.reasons.front().id;
    EXPECT_TRUE(reason->text.ends_with(row.cause)) << reason->text;
  }
  // The views and the message line say the same, in the language chosen.
  const std::string wide = dir_.Write("wide.tga", RunLengthRows(40, true));
  const Outcome json = RunProgram(ZDA_DUMP_FILE, {"--json", "--lang", "ja", wide});
  const std::string text = nlohmann::json::parse(json.out)["diagnosis"]["text"];
  EXPECT_TRUE(
      text.ends_with("。TGA 2.0 フッターまでのパケットは 64 ピクセル = 16 x 4 で、ヘッダーの "
                     "40 x 4 ではありません"))
      << text;
  const Outcome tree = RunProgram(ZDA_DUMP_FILE, {"--lang", "ja", wide});
  EXPECT_NE(tree.out.find(text), std::string::npos) << tree.out;
  EXPECT_NE(tree.err.find(text), std::string::npos) << tree.err;
}

// The model of a failed run-length file names the packets its analysis walked before the one it
// failed at, which made no item, for the page to draw apart from bytes never read; a failure
// anywhere else names none.
TEST_F(HostCheckRulesTest, AFailedRunLengthFileTellsTheBytesItWalked) {
  const auto walked = [&](const char* name, const Bytes& bytes) {
    const Outcome json =
        RunProgram(ZDA_DUMP_FILE, {"--json", "--lang", "en", dir_.Write(name, bytes)});
    EXPECT_EQ(json.status, 1) << name;
    return nlohmann::json::parse(json.out)["diagnosis"];
  };
  // The four packets (8 bytes) and the footer's first 8 bytes, four raw packets of one pixel,
  // before the packet at 34 that runs past the end.
  const nlohmann::json wide = walked("wide.tga", RunLengthRows(40, true));
  EXPECT_EQ(wide["offset"], 34);
  EXPECT_EQ(wide["walked"], (nlohmann::json{{"offset", 18}, {"size", 16}}));
  Bytes cut = Tga(TrueColorHeader(10, 10, 24), Bytes(300, 7), false);
  cut.resize(TGA_HEADER_BYTES + 57);
  EXPECT_FALSE(walked("cut.tga", cut).contains("walked"));
}

TEST_F(HostCheckRulesTest, EveryRuleOfTheTableHasAFixture) {
  std::set<std::string> covered;
  for (const RuleCase& row : Cases()) covered.insert(row.rule);
  covered.insert("claim-past-end");  // no analysis claims past the end: a block made by hand
  covered.insert("ras-length-holds-decoded-size");  // a failure: AFailureTheDataExplainsWarns
  for (const dump::Rule& rule : dump::CheckRules()) {
    EXPECT_TRUE(covered.count(rule.id) == 1) << rule.id << " has no fixture";
  }
}

TEST_F(HostCheckRulesTest, PostageStampAndScanLineTableCountAtTheirOwnSize) {
  // The conformance files keep their stamp before the extension area; the plug-in runs the stamp
  // up to the footer, over the area, which is the plug-in's sizing and no fault of the file.
  const Bytes bytes = WithExtension([](auto& tga, auto& area) {
    area.scanLineOffset = tga.AppendFill(8, 0x01);  // two lines of 4 bytes
    AppendStamp(tga, area, 1, 2);
  });
  EXPECT_TRUE(Check("tables.tga", bytes).empty());
}

TEST_F(HostCheckRulesTest, TellsTheFirstPacketThatCrossesAndHowMany) {
  const TgaHeaderFields header = RleTrueColorHeader(3, 3, 8);
  Bytes pixels;
  PutRunPacket(pixels, 2, {7});        // row 0: columns 0-1
  PutRawPacket(pixels, 3, {1, 2, 3});  // column 2, then row 1: 0-1 (crosses)
  PutRunPacket(pixels, 4, {9});        // row 1: column 2, row 2 (crosses)
  const std::vector<Finding> findings = Check("three.tga", Tga(header, pixels));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].id, "tga-rle-crosses-scan-line");
  EXPECT_EQ(findings[0].offset, 18u + 2);
  EXPECT_EQ(findings[0].size, 4u);
  EXPECT_EQ(findings[0].text,
            "the first of 2 run-length packets that cross a scan line (rows of 3 pixels)");
}

// Image data of many megabytes is read a piece at a time: packets on either side of a piece's edge
// are counted as a plain walk of the packets counts them, through the file's bytes and through
// bytes a caller reads for the rules.
TEST_F(HostCheckRulesTest, WalksLargeImageDataAPieceAtATime) {
  const std::uint16_t width = 2000;
  const std::uint16_t height = 20000;
  std::uint32_t noise = 7;
  Bytes pixels;
  std::uint64_t column = 0;
  std::uint64_t crossings = 0;
  std::uint64_t first = 0;
  for (std::uint64_t left = std::uint64_t{width} * height; left > 0;) {
    noise = noise * 1103515245u + 12345u;
    const auto count =
        static_cast<unsigned>(std::min<std::uint64_t>(left, 1 + (noise >> 16) % 128));
    if (column + count > width && crossings++ == 0) first = TGA_HEADER_BYTES + pixels.size();
    column = (column + count) % width;
    if ((noise >> 8) % 2 == 0) {
      PutRunPacket(pixels, count, {static_cast<std::uint8_t>(noise)});
    } else {
      PutRawPacket(pixels, count, Bytes(count, static_cast<std::uint8_t>(noise)));
    }
    left -= count;
  }
  ASSERT_GT(pixels.size(), 16u << 20);  // many pieces of 1 MiB
  TgaHeaderFields header = RleTrueColorHeader(width, height, 8);
  header.imageType = 11;
  const std::string path = dir_.Write("large.tga", Tga(header, pixels));
  const dump::FileResult result = dump::Examine(*plugin_, path);
  ASSERT_TRUE(result.Succeeded()) << result.FailureMessage();
  // The file's bytes, read by the caller.
  struct ReadOnly : dump::FileBytes {
    explicit ReadOnly(const std::string& file) : bytes(dump::OpenFileBytes(file)) {}
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return bytes->ReadAt(offset, out);
    }
    std::unique_ptr<dump::FileBytes> bytes;
  } readOnly(path);
  // The crossings the picture's decoding counted, and the rules' own walk of the packets.
  dump::FileResult walked = result;
  walked.picture.reset();
  const std::vector<Finding> mapped = dump::CheckFile(result, *dump::OpenFileBytes(path));
  const std::vector<Finding> read = dump::CheckFile(walked, readOnly);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].offset, first);
  EXPECT_EQ(mapped[0].text, "the first of " + std::to_string(crossings) +
                                " run-length packets that cross a scan line (rows of 2000 pixels)");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, mapped[0].text);
  EXPECT_EQ(read[0].offset, mapped[0].offset);
}

TEST(HostCheckClaimsTest, ClaimsPastTheEndOfTheFileWarn) {
  dump::FileResult result;
  result.analysis.success = true;
  result.analysis.block = BlockBuilder()
                              .Name("made.ras", 0)
                              .Field("Width", 0, {1, 0, 0, 0})
                              .Item("Image Data", 14, 4, 20);
  result.fileSize = 10;
  dump::DecodeAnalysis(result);
  struct NoBytes : dump::FileBytes {
    std::size_t ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
  } bytes;
  const std::vector<Finding> findings = dump::CheckFile(result, bytes);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].id, "claim-past-end");
  EXPECT_EQ(findings[0].offset, 10u);
  EXPECT_EQ(findings[0].size, 14u);
}

TEST_F(HostCheckRulesTest, AFailureIsTheReasonOfTheAnalysis) {
  TgaHeaderFields header = TrueColor2x2();
  const std::string path = dir_.Write("short.tga", Tga(header, {1, 2, 3}, false));
  const dump::FileResult result = dump::Examine(*plugin_, path);
  const std::optional<Finding> failure = dump::FailureFinding(result);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->id, "larger-than-file");
  EXPECT_EQ(failure->severity, dump::Severity::FAIL);
  EXPECT_EQ(failure->offset, 18u);
  EXPECT_NE(failure->text.find("Image Data(RAW data)"), std::string::npos) << failure->text;
  EXPECT_TRUE(dump::CheckFile(result, *dump::OpenFileBytes(path)).empty());
}

// A run-length raster whose Length is the decoded size fails in the plug-in; --check and the views
// make it a warning when its data decodes the whole image before the file ends, and keep the
// failure when it does not.
TEST_F(HostCheckRulesTest, AFailureTheDataExplainsWarns) {
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "half");
    const std::string path = dir_.Write("decoded-length.ras", LengthIsDecodedSize(whole ? 31 : 15));
    dump::FileResult result = dump::Examine(*plugin_, path);
    ASSERT_FALSE(result.Succeeded());
    dump::AddPicture(result, dump::PictureFor::RULES);
    const dump::CheckResult judged = dump::JudgeFile(result, *dump::OpenFileBytes(path));
    ASSERT_EQ(judged.reasons.size(), 1u);
    const Finding& reason = judged.reasons.front();
    if (!whole) {
      EXPECT_EQ(judged.verdict, dump::Verdict::FAIL);
      EXPECT_EQ(reason.id, "larger-than-file");
      continue;
    }
    EXPECT_EQ(judged.verdict, dump::Verdict::WARN);
    EXPECT_EQ(reason.id, "ras-length-holds-decoded-size");
    EXPECT_EQ(reason.offset, 16u);
    EXPECT_NE(reason.text.find("Image Data needs 32 bytes"), std::string::npos) << reason.text;

    const Outcome check = RunProgram(ZDA_DUMP_FILE, {"--check", "--lang", "en", path});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(check.out.starts_with("warn ")) << check.out;
    const Outcome json = RunProgram(ZDA_DUMP_FILE, {"--json", "--lang", "en", path});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["warnings"][0]["id"], "ras-length-holds-decoded-size");
    EXPECT_EQ(document["picture"]["pixelsDecoded"], 32);
  }
}

// The warn rules fire on no sample, and on the public corpora's files outside malformed/ only where
// the file is odd in the rule's way (the guide: "Checking many files").
TEST_F(HostCheckRulesTest, WarnOnlyWhereTheSamplesAndTheCorpusAreOdd) {
  const auto warnings = [&](const std::filesystem::path& file) {
    dump::FileResult result = dump::Examine(*plugin_, file.string());
    dump::AddPicture(result, dump::PictureFor::RULES);
    std::set<std::string> ids;
    for (const Finding& finding :
         dump::JudgeFile(result, *dump::OpenFileBytes(file.string())).reasons) {
      if (finding.severity == dump::Severity::WARN) ids.insert(finding.id);
    }
    return ids;
  };
  for (const char* sample : {"sample.tga", "sample.ras"}) {
    EXPECT_TRUE(warnings(std::filesystem::path(ZDA_SOURCE_DIR) / "samples" / sample).empty());
  }
  if (!std::filesystem::is_directory(ZDA_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  const std::map<std::string, std::set<std::string>> odd = {
      // Written by 3ds Max with an Extension Size of 494 (TwelveMonkeys issue 466).
      {"twelvemonkeys/autodesk-3dsmax-extsize494.tga", {"tga-extension-size-not-495"}},
      // An Extension Size of 0 (TwelveMonkeys issue 658).
      {"twelvemonkeys/0112eccd-2c29-4368-bcef-59c823b6e5d1.tga", {"tga-extension-size-not-495"}},
      // 16-bit pixels with 8 attribute bits; Pillow's encoder writes no such file.
      {"pillow/rgba16.tga", {"tga-attribute-bits-exceed-pixel"}},
      // Made by hand: the footer starts on the last byte of the image data, so none is found.
      {"pillow/cross_scan_line.tga", {"trailing-data"}},
      // Run-length rasters whose Length is the decoded size: the plug-in fails them, and their
      // data decodes every pixel before the file ends, as every reader of them finds.
      {"kimageformats/rle_1bit.ras", {"ras-length-holds-decoded-size"}},
      {"kimageformats/rle_24bit.ras", {"ras-length-holds-decoded-size"}},
      {"kimageformats/rle_pal8bit.ras", {"ras-length-holds-decoded-size"}},
      {"pillow/sunraster.im1", {"ras-length-holds-decoded-size"}},
  };
  std::map<std::string, std::set<std::string>> found;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ZDA_CORPUS_DIR)) {
    const std::string relative = entry.path().lexically_relative(ZDA_CORPUS_DIR).generic_string();
    if (!entry.is_regular_file() || relative.find("/malformed/") != std::string::npos ||
        relative == "SOURCES.md") {
      continue;
    }
    ++files;
    const std::set<std::string> ids = warnings(entry.path());
    if (!ids.empty()) found[relative] = ids;
  }
  EXPECT_GT(files, 90u);
  EXPECT_EQ(found, odd);
}

// The guide and the man page show the table of rules as the code holds it, and no rule besides.
TEST(HostCheckDocumentsTest, ShowTheTableOfRules) {
  const std::string guide = ReadAll(std::string(ZDA_SOURCE_DIR) + "/doc/guide.md");
  const std::string man = ReadAll(std::string(ZDA_SOURCE_DIR) + "/doc/zda-dump.1.scd");
  std::set<std::string> ids;
  for (const dump::Rule& rule : dump::CheckRules()) {
    const std::string severity(dump::SeverityName(rule.severity));
    const std::string row = std::string("| `") + rule.id + "` | " + severity + " | " + rule.format +
                            " | " + rule.summary + " |\n";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
    const std::string entry = std::string("*") + rule.id + "* (" + severity + ", " + rule.format +
                              ")\n\t" + rule.summary + "\n";
    EXPECT_NE(man.find(entry), std::string::npos) << entry;
    ids.insert(rule.id);
  }
  for (const dump::FailureKind& kind : dump::CheckFailureKinds()) {
    const std::string row = std::string("| `") + kind.id + "` | fail | " + kind.summary + " |\n";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
    const std::string entry = std::string("*") + kind.id + "* (fail)\n\t" + kind.summary + "\n";
    EXPECT_NE(man.find(entry), std::string::npos) << entry;
    ids.insert(kind.id);
  }
  const std::regex guideRow(R"(\| `([a-z0-9-]+)` \| (info|warn|fail) \|)");
  const std::regex manEntry(R"(\*([a-z0-9-]+)\* \((info|warn|fail)[,)])");
  for (const auto& [text, pattern] : {std::pair{&guide, &guideRow}, std::pair{&man, &manEntry}}) {
    for (std::sregex_iterator at(text->begin(), text->end(), *pattern), end; at != end; ++at) {
      EXPECT_EQ(ids.count((*at)[1]), 1u) << (*at)[1] << " is shown but is no rule";
    }
  }
}

}  // namespace
}  // namespace zda::test
