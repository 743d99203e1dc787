// zda-dump --html without a browser: the model the page carries is the file's JSON document, the
// bytes it carries are the file's, and the options behave. tests/browser/ drives the page itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/views/html_page.h"
#include "host/views/page_assets.h"
#include "host/views/page_picture.h"
#include "support/run_program.h"
#include "support/sample_files.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;
using dump::PAGE_MAX_CARRIED_BYTES;
using dump::PAGE_PIECE_BYTES;

// Runs zda-dump with args and an empty environment (so LANG is unset).
Outcome Dump(std::vector<std::string> args) {
  return RunProgram(ZDA_DUMP_FILE, std::move(args));
}

// The text of the page's script element with this id.
std::string ScriptText(const std::string& page, const std::string& id) {
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return {};
  const std::size_t from = start + open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

// The texts of the elements that carry the file's bytes (or with kind "zda-preview", the
// preview's pixels), in order.
std::vector<std::string> Pieces(const std::string& page, const std::string& kind = "zda-piece") {
  const std::string open = "<script type=\"text/plain\" class=\"" + kind + "\">";
  std::vector<std::string> pieces;
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    pieces.push_back(page.substr(at, page.find("</script>", at) - at));
  }
  return pieces;
}

std::string ScriptSafe(const std::string& json) {
  std::string safe;
  for (const char character : json) {
    if (character == '<') {
      safe += "\\u003c";
    } else {
      safe += character;
    }
  }
  return safe;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

Bytes Base64Decoded(const std::string& text) {
  static const std::string DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char character : text) {
    if (character == '=') break;
    group = (group << 6) | static_cast<std::uint32_t>(DIGITS.find(character));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
    }
  }
  return bytes;
}

// The page's model must be the --json document of the file, byte for byte but for '<'.
void ExpectModelIsTheJsonDocument(const std::string& path) {
  const Outcome json = Dump({"--json", "--lang", "en", path});
  const Outcome page = Dump({"--html", "--lang", "en", path});
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(page.status, 0) << page.err;
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(ScriptText(page.out, "zda-model") + "\n", ScriptSafe(json.out));
  // Nothing from the file ends an element or opens a comment: the page's own four scripts and
  // the pieces of bytes and of the preview close, and nothing else does.
  EXPECT_EQ(Count(page.out, "</script"),
            4u + Pieces(page.out).size() + Pieces(page.out, "zda-preview").size());
  EXPECT_EQ(Count(page.out, "<!--"), 0u);
}

Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A 2 x 1 image with an image ID and an extension area whose author name and comments hold text.
Bytes TgaWithTexts(const std::string& id, const std::string& text) {
  TgaHeaderFields header = TrueColorHeader(2, 1);
  header.idLength = static_cast<std::uint8_t>(id.size());
  TgaBuilder tga(header);
  tga.Append(AsBytes(id));
  tga.Append(UncompressedPixels(header));
  TgaExtensionFields area;
  area.authorName = text;
  area.authorComments = text;
  area.jobName = text;
  const std::uint32_t extension = tga.AppendExtensionArea(area);
  tga.AppendFooter(extension, 0);
  return tga.bytes();
}

class HtmlPageTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(HtmlPageTest, ModelIsTheJsonDocumentOfEverySampleFile) {
  for (const SampleFile& sample : SampleFiles()) {
    SCOPED_TRACE(sample.name);
    ExpectModelIsTheJsonDocument(dir_.Write(sample.name, sample.bytes));
  }
}

TEST_F(HtmlPageTest, ModelIsTheJsonDocumentWhateverTheNamesAndTextsHold) {
  struct Case {
    std::string fileName;
    std::string id;    // the image ID, code page 932
    std::string text;  // the author name, comments and job name, code page 932
  };
  const Case cases[] = {
      {"</script><script>alert(1)</script>.tga", "</script>", "</SCRIPT><!--"},
      {"<!--x-->.tga", "<!--", "-->"},
      {"line\u2028separator\u2029.tga", "\xe2\x80\xa8", "a\xe2\x80\xa9z"},
      {"日本語の名前.tga", "\x93\xfa\x96\x7b\x8c\xea", "\x83\x65\x83\x58\x83\x67</script>"},
      {"quote\"amp&.tga", "&lt;\"'", "\\u003c <\\/script>"},
      {"bad-cp932.tga", "\x81\x7f\xff", "\x82"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.fileName);
    ExpectModelIsTheJsonDocument(dir_.Write(test.fileName, TgaWithTexts(test.id, test.text)));
  }
}

// A file whose bytes a windowed page does not all carry: 48 KiB of image data, five unclaimed
// bytes, a developer field, 3000 unclaimed bytes, the directory, the extension area, the footer.
Bytes TgaWithFarApartParts() {
  const TgaHeaderFields header = TrueColorHeader(256, 64);
  TgaBuilder tga(header);
  tga.Append(UncompressedPixels(header));
  tga.AppendFill(5, 0xEE);
  const std::uint32_t field = tga.Append(AsBytes("DEV!"));
  tga.AppendFill(3000, 0x5A);
  const std::uint32_t directory = tga.AppendDeveloperDirectory({{7, field, 4}});
  TgaExtensionFields area;
  area.authorName = "windows";
  const std::uint32_t extension = tga.AppendExtensionArea(area);
  tga.AppendFooter(extension, directory);
  return tga.bytes();
}

struct Window {
  std::uint64_t offset = 0;
  Bytes bytes;
};

// The windows of the page with their bytes, which follow one another in the pieces.
std::vector<Window> PageWindows(const std::string& page, std::uint64_t* fileSize, bool* all) {
  const Json carried = Json::parse(ScriptText(page, "zda-bytes"));
  *fileSize = carried["fileSize"];
  *all = carried["all"];
  Bytes bytes;
  for (const std::string& piece : Pieces(page)) {
    const Bytes decoded = Base64Decoded(piece);
    bytes.insert(bytes.end(), decoded.begin(), decoded.end());
  }
  std::vector<Window> windows;
  std::size_t at = 0;
  for (const Json& window : carried["windows"]) {
    const auto size = window[1].get<std::size_t>();
    if (at + size > bytes.size()) ADD_FAILURE() << "the pieces end inside a window";
    const std::size_t end = std::min(at + size, bytes.size());
    windows.push_back(
        {window[0].get<std::uint64_t>(), Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(end))});
    at = end;
  }
  EXPECT_EQ(at, bytes.size()) << "the pieces hold more than the windows";
  return windows;
}

bool Carried(const std::vector<Window>& windows, std::uint64_t offset) {
  for (const Window& window : windows) {
    if (offset >= window.offset && offset < window.offset + window.bytes.size()) return true;
  }
  return false;
}

void VisitRanged(const Json& items, const std::function<void(std::uint64_t, std::uint64_t)>& f) {
  for (const Json& item : items) {
    if (item.contains("offset") && item.contains("size") && item["size"] > 0) {
      f(item["offset"], item["offset"].get<std::uint64_t>() + item["size"].get<std::uint64_t>());
    }
    if (item.contains("children")) VisitRanged(item["children"], f);
  }
}

TEST_F(HtmlPageTest, WindowsHoldTheFilesBytesAroundEveryItemAndGap) {
  const Bytes file = TgaWithFarApartParts();
  const std::string path = dir_.Write("far.tga", file);
  const Outcome page = Dump({"--html", "--html-bytes", "windows", path});
  ASSERT_EQ(page.status, 0) << page.err;
  std::uint64_t fileSize = 0;
  bool all = true;
  const std::vector<Window> windows = PageWindows(page.out, &fileSize, &all);
  EXPECT_EQ(fileSize, file.size());
  EXPECT_FALSE(all);
  std::uint64_t carried = 0;
  std::uint64_t previousEnd = 0;
  for (const Window& window : windows) {
    ASSERT_LE(window.offset + window.bytes.size(), file.size());
    EXPECT_TRUE(std::equal(window.bytes.begin(), window.bytes.end(),
                           file.begin() + static_cast<std::ptrdiff_t>(window.offset)));
    EXPECT_TRUE(windows.front().offset == window.offset || window.offset > previousEnd);
    previousEnd = window.offset + window.bytes.size();
    carried += window.bytes.size();
  }
  EXPECT_LT(carried, file.size() / 4);

  const Json model = Json::parse(ScriptText(page.out, "zda-model"));
  std::size_t ranges = 0;
  const auto expectEndsCarried = [&](std::uint64_t start, std::uint64_t end) {
    if (start >= file.size()) return;
    ++ranges;
    EXPECT_TRUE(Carried(windows, start)) << start;
    EXPECT_TRUE(Carried(windows, std::min<std::uint64_t>(end, file.size()) - 1)) << end;
  };
  VisitRanged(model["items"], expectEndsCarried);
  const Json& gaps = model["coverage"]["uncovered"];
  ASSERT_EQ(gaps.size(), 2u);
  for (const Json& gap : gaps) {
    expectEndsCarried(gap["offset"],
                      gap["offset"].get<std::uint64_t>() + gap["size"].get<std::uint64_t>());
  }
  EXPECT_GT(ranges, 40u);
}

TEST_F(HtmlPageTest, CarriesEveryByteWhenAskedOrWhenTheFileIsSmall) {
  const Bytes file = TgaWithFarApartParts();
  const std::string path = dir_.Write("far.tga", file);
  for (const char* mode : {"auto", "all"}) {
    SCOPED_TRACE(mode);
    const Outcome page = Dump({"--html", "--html-bytes", mode, path});
    ASSERT_EQ(page.status, 0) << page.err;
    std::uint64_t fileSize = 0;
    bool all = false;
    const std::vector<Window> windows = PageWindows(page.out, &fileSize, &all);
    EXPECT_TRUE(all);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].offset, 0u);
    EXPECT_EQ(windows[0].bytes, file);
  }
}

// Every byte of a file larger than a piece, in pieces that decode on their own: each but the last
// holds PAGE_PIECE_BYTES, with no padding inside.
TEST_F(HtmlPageTest, CarriesTheBytesInPiecesOfTheirOwn) {
  const TgaHeaderFields header = TrueColorHeader(512, 1100, 32);
  TgaBuilder tga(header);
  Bytes pixels(std::size_t{512} * 1100 * 4);
  for (std::size_t at = 0; at < pixels.size(); ++at) {
    pixels[at] = static_cast<std::uint8_t>(at * 7 + at / 251);
  }
  tga.Append(pixels);
  const std::string path = dir_.Write("pieces.tga", tga.bytes());
  const Outcome page = Dump({"--html", "--html-bytes", "all", path});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::vector<std::string> pieces = Pieces(page.out);
  const std::size_t size = tga.bytes().size();
  ASSERT_EQ(pieces.size(), (size + PAGE_PIECE_BYTES - 1) / PAGE_PIECE_BYTES);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].size(), PAGE_PIECE_BYTES / 3 * 4) << i;
    EXPECT_EQ(pieces[i].find('='), std::string::npos) << i;
  }
  std::uint64_t fileSize = 0;
  bool all = false;
  const std::vector<Window> windows = PageWindows(page.out, &fileSize, &all);
  EXPECT_TRUE(all);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].bytes, tga.bytes());
}

// A file larger than a page carries: --html-bytes all gives windows, says so on stderr and in the
// page, and succeeds. Writing the page reads the file a window at a time.
TEST_F(HtmlPageTest, FallsBackToWindowsPastTheMostAPageCarries) {
  const TgaHeaderFields header = TrueColorHeader(4096, 4097, 32);
  const std::string path = dir_.Write("large.tga", TgaBuilder(header).bytes());
  const std::uint64_t size = 18 + std::uint64_t{4096} * 4097 * 4;
  ASSERT_GT(size, PAGE_MAX_CARRIED_BYTES);
  std::filesystem::resize_file(path, size);
  for (const char* mode : {"all", "auto"}) {
    SCOPED_TRACE(mode);
    const Outcome page = Dump({"--html", "--html-bytes", mode, path});
    ASSERT_EQ(page.status, 0) << page.err;
    const Json carried = Json::parse(ScriptText(page.out, "zda-bytes"));
    EXPECT_FALSE(carried["all"]);
    EXPECT_EQ(carried["capped"], std::string(mode) == "all");
    EXPECT_EQ(carried["limit"], PAGE_MAX_CARRIED_BYTES);
    EXPECT_EQ(page.err.find("note: a page carries at most 64 MiB") != std::string::npos,
              std::string(mode) == "all")
        << page.err;
    std::uint64_t fileSize = 0;
    bool all = true;
    std::uint64_t carriedBytes = 0;
    for (const Window& window : PageWindows(page.out, &fileSize, &all)) {
      carriedBytes += window.bytes.size();
    }
    EXPECT_EQ(fileSize, size);
    EXPECT_GT(carriedBytes, 0u);
    EXPECT_LT(carriedBytes, 1024u);
  }
}

TEST_F(HtmlPageTest, IsOfflineAndInTheChosenLanguage) {
  const std::string path = dir_.Write("a.tga", FullTga());
  const Outcome english = Dump({"--html", "--lang", "en", path});
  const Outcome japanese = Dump({"--html", "--lang", "ja", path});
  EXPECT_NE(english.out.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(japanese.out.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(english.out.find("default-src 'none'"), std::string::npos);
  for (const char* remote : {"http:", "https:", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(english.out.find(remote), std::string::npos) << remote;
  }
}

// The content security policy names the digests of the script and style the build carries
// (tests/page/page.test.js checks them): the page must hold those texts exactly, whatever the file.
TEST_F(HtmlPageTest, HoldsTheScriptAndStyleItsPolicyNamesAsTheyAre) {
  const std::string path = dir_.Write("a.tga", TgaWithTexts("@SCRIPT@", "@STYLE@ </style>"));
  const Outcome page = Dump({"--html", "--lang", "en", path});
  ASSERT_EQ(page.status, 0) << page.err;
  const auto between = [&](const std::string& open, const std::string& close) {
    const std::size_t start = page.out.find(open);
    if (start == std::string::npos) return std::string();
    const std::size_t from = start + open.size();
    return page.out.substr(from, page.out.find(close, from) - from);
  };
  EXPECT_EQ(between("\n<script>", "</script>"), dump::PAGE_JS);
  EXPECT_EQ(between("<style>", "</style>"), dump::PAGE_CSS);
  EXPECT_EQ(Count(page.out, "\n<script>"), 1u);
  EXPECT_EQ(Count(page.out, "<style>"), 1u);
  const std::string policy = between("Content-Security-Policy\" content=\"", "\"");
  EXPECT_NE(policy.find("script-src 'sha256-"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'sha256-"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
}

TEST_F(HtmlPageTest, OptionsAndExitStatus) {
  const std::string good = dir_.Write("good.tga", FullTga());
  const std::string other = dir_.Write("other.tga", FullTga());
  const std::string bad = dir_.Write("bad.tga", Bytes{1, 2, 3});
  const std::string page = (dir_.Path() / "page.html").string();
  const std::string noFolder = (dir_.Path() / "none" / "page.html").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    bool writesStdout;
    bool writesPage;
    std::string err;  // a part of stderr
  };
  const Case cases[] = {
      {{"--html", good}, 0, true, false, ""},
      {{"--html", good, "-o", page}, 0, false, true, ""},
      {{"--html", "--html-bytes", "windows", good, "--output", page}, 0, false, true, ""},
      // A failing file gets its page, with the reason; a file that is not there gets none.
      {{"--html", bad, "-o", page}, 1, false, true, "bad.tga: "},
      {{"--html", (dir_.Path() / "missing.tga").string()}, 1, false, false, "missing.tga: "},
      {{"--html", good, other}, 2, false, false, "--html takes exactly one FILE"},
      {{"--html", "--json", good}, 2, false, false, "excludes"},
      {{"--html", "--raw", good}, 2, false, false, "excludes"},
      {{"--html", "--probe", good}, 2, false, false, "excludes"},
      {{"--html", "--html-bytes", "some", good}, 2, false, false, "--html-bytes"},
      {{"--html", good, "-o", noFolder}, 2, false, false, "cannot write"},
      {{"--json", good, "-o", page}, 0, false, true, ""},
      {{good, "-o", page}, 0, false, true, ""},
      {{"--raw", good, "-o", page}, 0, false, true, ""},
      {{"--raw", bad, "-o", page}, 1, false, false, "bad.tga: "},
      {{"--probe", good, "-o", page}, 0, false, true, ""},
      {{good, "-o", noFolder}, 2, false, false, "cannot write"},
  };
  for (const Case& test : cases) {
    std::string line;
    for (const std::string& arg : test.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::filesystem::remove(page);
    const Outcome run = Dump(test.args);
    EXPECT_EQ(run.status, test.status) << run.err;
    EXPECT_EQ(!run.out.empty(), test.writesStdout);
    EXPECT_EQ(std::filesystem::exists(page), test.writesPage);
    EXPECT_NE(run.err.find(test.err), std::string::npos) << run.err;
  }
}

TEST_F(HtmlPageTest, OutputFileHoldsWhatStdoutWould) {
  const std::string good = dir_.Write("good.tga", FullTga());
  const std::string file = (dir_.Path() / "out").string();
  for (const std::vector<std::string>& mode : {std::vector<std::string>{"--html"},
                                               {"--json"},
                                               {"--color=never"},
                                               {"--raw"},
                                               {"--raw-report"}}) {
    SCOPED_TRACE(mode.front());
    std::vector<std::string> args = mode;
    args.push_back(good);
    const Outcome toStdout = Dump(args);
    args.insert(args.end(), {"-o", file});
    const Outcome toFile = Dump(args);
    EXPECT_EQ(toFile.status, 0);
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(ReadAll(file), toStdout.out);
  }
}

}  // namespace
}  // namespace zda::test

namespace zda::test {
namespace {

TEST(PagePicture, PreviewStepIsTheSmallestThatFits) {
  struct Case {
    std::uint32_t width, height;
    std::uint32_t step;
  };
  const Case cases[] = {
      {0, 0, 1},          {8, 4, 1},          {1024, 1024, 1}, {1025, 1024, 2}, {4096, 4096, 4},
      {16384, 16384, 16}, {65535, 65535, 64}, {1, 2000000, 2}, {65535, 16, 1},  {4097, 4097, 5},
  };
  for (const Case& c : cases) {
    const std::uint32_t step = dump::PreviewStep(c.width, c.height, dump::PAGE_PREVIEW_PIXELS);
    EXPECT_EQ(step, c.step) << c.width << " x " << c.height;
  }
}

// The preview is the picture as the decoder makes it, rows from the top, and the description
// gives the script the layout it maps pixels to bytes with.
TEST_F(HtmlPageTest, CarriesThePictureAndWhereItsBytesAre) {
  TgaHeaderFields header = TrueColorHeader(3, 2);  // stored from the bottom row up
  TgaBuilder tga(header);
  const Bytes pixels = {
      1,  2,  3,  4,  5,  6,  7,  8,  9,  // bottom row, blue green red
      10, 11, 12, 13, 14, 15, 16, 17, 18  // top row
  };
  tga.Append(pixels);
  const Outcome page = Dump({"--html", dir_.Write("three.tga", tga.bytes())});
  ASSERT_EQ(page.status, 0) << page.err;
  const Json picture = Json::parse(ScriptText(page.out, "zda-picture"));
  EXPECT_EQ(picture["width"], 3);
  EXPECT_EQ(picture["decoded"], 6);
  EXPECT_EQ(picture["stop"]["reason"], "complete");
  EXPECT_EQ(picture["dataOffset"], 18);
  EXPECT_EQ(picture["rowBytes"], 9);
  EXPECT_EQ(picture["topOrigin"], false);
  EXPECT_EQ(picture["rows"], Json::array());  // no run-length stream to keep checkpoints of
  EXPECT_EQ(picture["preview"], Json::parse(R"({"width":3,"height":2,"step":1,"channels":3})"));
  std::string preview;
  for (const std::string& piece : Pieces(page.out, "zda-preview")) preview += piece;
  EXPECT_EQ(Base64Decoded(preview), Bytes({12, 11, 10, 15, 14, 13, 18, 17, 16,  // top, RGB
                                           3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

// A file cut inside its image data: the rows up to the break and where it came; a file the
// plug-in does not take has no picture.
TEST_F(HtmlPageTest, PictureOfAFileCutShortAndOfOneNotTaken) {
  TgaBuilder tga(TrueColorHeader(4, 2));
  tga.Append(Bytes(12 + 5, 0x40));
  const Outcome cut = Dump({"--html", dir_.Write("cut.tga", tga.bytes())});
  EXPECT_EQ(cut.status, 1) << cut.err;
  const Json picture = Json::parse(ScriptText(cut.out, "zda-picture"));
  EXPECT_EQ(picture["decoded"], 5);
  EXPECT_EQ(picture["needed"], 8);
  EXPECT_EQ(picture["stop"]["reason"], "file-ends");
  EXPECT_EQ(picture["stop"]["storedRow"], 1);
  EXPECT_EQ(picture["stop"]["column"], 1);
  const Outcome other = Dump({"--html", dir_.Write("cut.targa", tga.bytes())});
  EXPECT_EQ(ScriptText(other.out, "zda-picture"), "null");
  EXPECT_TRUE(Pieces(other.out, "zda-preview").empty());
}

}  // namespace
}  // namespace zda::test
