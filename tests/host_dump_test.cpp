// zda-dump end to end: the built program against the built plug-in, on files made here.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/build_config.h"
#include "host/system/stdin_file.h"
#include "support/records.h"
#include "support/run_program.h"
#include "support/sample_files.h"
#include "support/special_files.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;
using dump::CopyAtMost;
using dump::CopyOutcome;

// ---------------------------------------------------------------------------------------------
// Input files.

// A TGA file whose developer directory holds entries entries, all naming one field: a few kilobytes
// that make hundreds of kilobytes of output in every mode.
Bytes ManyFieldsTga(std::size_t entries) {
  TgaBuilder file(TrueColorHeader(1, 1, 8));
  file.Append({0x00});  // the pixel
  const std::uint32_t fieldOffset = file.Append({'D', 'E', 'V', '!'});
  const std::uint32_t directoryOffset = file.AppendDeveloperDirectory(
      std::vector<TgaDeveloperEntryFields>(entries, {7, fieldOffset, 4}));
  file.AppendFooter(0, directoryOffset);
  return file.bytes();
}

// A big-endian Sun raster file of 4 x 2 pixels with an equal-RGB colour map of two entries.
Bytes SunRasterFile(std::uint32_t type = 1) {
  SunRasterFields fields;
  fields.width = 4;
  fields.height = 2;
  fields.depth = 8;
  fields.length = 8;  // bytes of image data
  fields.type = type;
  fields.mapType = 1;  // equal RGB
  fields.mapLength = 6;
  Bytes file = SunRasterHeaderBytes(fields, RasterOrder::BIG);
  file.insert(file.end(), {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF});  // reds, greens, blues
  PutFill(file, 8, 0x01);                                         // image data
  return file;
}

// ---------------------------------------------------------------------------------------------
// Running zda-dump.

// The options of each way zda-dump writes a file (none: the tree).
const std::vector<std::vector<std::string>> EVERY_MODE = {{},         {"--json"}, {"--probe"},
                                                          {"--html"}, {"--raw"},  {"--raw-report"}};

Outcome Dump(std::vector<std::string> args, std::vector<std::string> environment = {}) {
  return RunProgram(ZDA_DUMP_FILE, std::move(args), std::move(environment));
}

// Runs zda-dump on a pseudo-terminal; what it wrote there.
std::string DumpOnTerminal(std::vector<std::string> args, std::vector<std::string> environment) {
  return RunOnTerminal(ZDA_DUMP_FILE, std::move(args), std::move(environment));
}

// ---------------------------------------------------------------------------------------------
// The plug-in called directly, for the bytes zda-dump must pass on unchanged.

struct Direct {
  Bytes block;
  std::optional<Bytes> report;
};

Direct AnalyzeDirectly(const std::string& path) {
  using GetHead =
      std::uint32_t (*)(const char*, void**, void*, std::uint32_t, std::uint32_t, void**);
  using Lock = void* (*)(void*);
  using Size = std::size_t (*)(void*);
  using Free = void* (*)(void*);
  void* library = dlopen(ZDA_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  auto getHead = reinterpret_cast<GetHead>(dlsym(library, "ZDA_GetHeadAnalyzedData"));
  auto lock = reinterpret_cast<Lock>(dlsym(library, "LocalLock"));
  auto size = reinterpret_cast<Size>(dlsym(library, "LocalSize"));
  auto free = reinterpret_cast<Free>(dlsym(library, "LocalFree"));
  void* data = nullptr;
  void* report = nullptr;
  const std::uint32_t length = getHead(path.c_str(), &data, nullptr, 0, 0, &report);
  Direct direct;
  if (length > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(lock(data));
    direct.block.assign(bytes, bytes + length);
    free(data);
  }
  if (report != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(lock(report));
    direct.report = Bytes(bytes, bytes + size(report) - 1);  // without the NUL
    free(report);
  }
  dlclose(library);
  return direct;
}

Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first item named name anywhere under items (JSON), or null.
const Json* FindItem(const Json& items, const std::string& name) {
  for (const Json& item : items) {
    if (item.value("name", "") == name) return &item;
    if (item.contains("children")) {
      if (const Json* found = FindItem(item["children"], name)) return found;
    }
  }
  return nullptr;
}

const std::string FORMAT_ERROR_EN = "[ZDA_PLUGIN] Wrong file format or unsupported format!";
const std::string FORMAT_ERROR_JA =
    "[ZDA_PLUGIN] "
    "\xE4\xB8\x8D\xE6\xAD\xA3\xE3\x81\xAA\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"  // 不正なファイル
    "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\x9E\xE3\x83\x83\xE3\x83\x88"  // フォーマット
    "\xE3\x81\x8B\xE5\x8F\x88\xE3\x81\xAF"                                      // か又は
    "\xE6\x9C\xAA\xE5\xAF\xBE\xE5\xBF\x9C\xE3\x81\xAE"                          // 未対応の
    "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\x9E\xE3\x83\x83\xE3\x83\x88"  // フォーマット
    "\xE3\x81\xA7\xE3\x81\x99";                                                 // です

// The reasons zda-dump finds, on the line after the plug-in's message line.
const std::string NOT_RECOGNISED_EN =
    "  format-not-recognised: no Sun raster magic number in the first four bytes, and the name "
    "does not end in .tga (a TGA file is known only by its name)\n";
const std::string NOT_OPENED_EN =
    "  file-not-opened: the file cannot be opened for reading (missing, a folder, a device, a "
    "pipe, or no permission)\n";

class HostDumpTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string tga_ = dir_.Write("image.tga", FullTga());
  const std::string gapped_ = dir_.Write("gapped.tga", FullTga(3));
  const std::string ras_ = dir_.Write("image.ras", SunRasterFile());
  const std::string text_ = dir_.Write("notes.txt", AsBytes("not an image"));
};

// ---------------------------------------------------------------------------------------------

TEST_F(HostDumpTest, ShowsTheTreeTheCoverageAndTheReport) {
  const Outcome run = Dump({"--lang", "en", tga_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* part : {
           "image.tga  (",
           "probe 2: TGA",
           "TGA File Header\n",
           "Image Width = 4 (0x0004)\n",
           "Image Descriptor = 32 (0x20)\n",
           "description: Runlength encoded color-mapped images\n",
           "detail: Origin in upper left-hand corner\n",
           "(level mark)\n",
           "Image ID = \"ZDA-1\"\n",
           // The file is odd in three ways that the rules of --check tell, beside the fields.
           "Image Data(commpressed)  [warn: tga-rle-crosses-scan-line]\n",
           "Developer Fields\n",
           "Directry[0]\n",
           "Author Name = \"Author\" + 35 NUL\n",
           "Postage Stamp Image  [warn: tga-postage-stamp-too-large]\n",
           "Signature = \"TRUEVISION-XFILE.\\0\"\n",
           "every byte is covered by exactly one item\n",
           "checks (as zda-dump --check finds them): 3 warn, 0 info\n",
           "report:\n----------------------------------------\n",
           "File type       : Truevision targa format file\n",
           "Image size      : 4(H) \xC3\x97 2(V) \n",
       }) {
    EXPECT_TRUE(Contains(run.out, part)) << part << "\n" << run.out;
  }
  EXPECT_FALSE(Contains(run.out, "\r"));
  EXPECT_FALSE(Contains(run.out, "\x1B["));  // not a terminal
}

TEST_F(HostDumpTest, ListsTheBytesThatNoFieldCovers) {
  const Outcome run = Dump({gapped_});
  EXPECT_EQ(run.status, 0) << run.err;
  // The image data of the file ends at 18 + 5 + 12 + 8 = 43.
  ASSERT_EQ(FULL_TGA_IMAGE_END, 43u);
  EXPECT_TRUE(Contains(run.out, "gap      0x002B-0x002D (43-45), 3 bytes\n")) << run.out;
}

TEST_F(HostDumpTest, WritesOneJsonDocumentPerFileThatReadsBack) {
  const Outcome run = Dump({"--json", "--lang", "en", tga_, gapped_, text_});
  EXPECT_EQ(run.status, 1);
  std::vector<Json> documents;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) documents.push_back(Json::parse(line));
  ASSERT_EQ(documents.size(), 3u);

  const Json& tga = documents[0];
  // Every document opens with the version of its layout.
  std::istringstream opening(run.out);
  for (std::string line; std::getline(opening, line);) {
    EXPECT_TRUE(line.starts_with("{\"schemaVersion\":1,")) << line;
  }
  EXPECT_EQ(tga["path"], tga_);
  EXPECT_EQ(tga["probe"], 2);
  EXPECT_EQ(tga["success"], true);
  EXPECT_TRUE(tga["message"].is_null());
  EXPECT_EQ(tga["fileSize"], FullTga().size());
  ASSERT_EQ(tga["items"].size(), 1u);
  const Json& file = tga["items"][0];
  EXPECT_EQ(file["name"], "image.tga");
  EXPECT_EQ(file["level"], 0);
  const Json* header = FindItem(file["children"], "TGA File Header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ((*header)["level"], 1);
  EXPECT_EQ((*header)["offset"], 0);
  EXPECT_EQ((*header)["size"], 18);
  const Json* width = FindItem((*header)["children"], "Image Width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ((*width)["value"]["kind"], 3);
  EXPECT_EQ((*width)["value"]["number"], 4);
  EXPECT_EQ((*width)["value"]["bytes"], "0400");
  const Json* imageType = FindItem(file["children"], "Image Type");
  ASSERT_NE(imageType, nullptr);
  EXPECT_EQ((*imageType)["texts"][0]["kind"], "description");
  EXPECT_EQ((*imageType)["texts"][0]["text"], "Runlength encoded color-mapped images");
  const Json* signature = FindItem(file["children"], "Signature");
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ((*signature)["value"]["text"], std::string("TRUEVISION-XFILE.\0", 18));
  EXPECT_EQ(tga["coverage"]["uncovered"], Json::array());
  EXPECT_EQ(tga["coverage"]["overlapping"], Json::array());
  EXPECT_TRUE(Contains(tga["report"], "Image size      : 4(H) \xC3\x97 2(V) \r\n"));

  EXPECT_EQ(documents[1]["coverage"]["uncovered"], Json::parse(R"([{"offset": 43, "size": 3}])"));

  const Json& failed = documents[2];
  EXPECT_EQ(failed["probe"], 0);
  EXPECT_EQ(failed["success"], false);
  EXPECT_EQ(failed["message"], FORMAT_ERROR_EN);
  EXPECT_EQ(failed["items"], Json::array());
  EXPECT_TRUE(failed["report"].is_null());
  EXPECT_EQ(run.err, text_ + ": " + FORMAT_ERROR_EN + "\n" + NOT_RECOGNISED_EN);
}

TEST_F(HostDumpTest, JsonHoldsAnItemForEveryNameInTheBlock) {
  const Outcome raw = Dump({"--raw", tga_});
  const auto records = ParseItems(AsBytes(raw.out));
  ASSERT_TRUE(records);
  const Outcome json = Dump({"--json", tga_});
  std::size_t named = 0;
  std::function<void(const Json&)> count = [&](const Json& items) {
    for (const Json& item : items) {
      ++named;
      if (item.contains("children")) count(item["children"]);
    }
  };
  count(Json::parse(json.out)["items"]);
  EXPECT_EQ(named, records->size());  // level marks count on both sides
}

TEST_F(HostDumpTest, RawWritesExactlyTheBlock) {
  for (const std::string& path : {tga_, ras_}) {
    const Outcome run = Dump({"--raw", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(AsBytes(run.out), AnalyzeDirectly(path).block) << path;
  }
  const Outcome after = Dump({ras_, "--raw"});  // the flag may follow the file
  EXPECT_EQ(AsBytes(after.out), AnalyzeDirectly(ras_).block);
}

TEST_F(HostDumpTest, RawReportWritesExactlyTheReport) {
  const Outcome run = Dump({"--raw-report", tga_});
  EXPECT_EQ(run.status, 0) << run.err;
  const Direct direct = AnalyzeDirectly(tga_);
  ASSERT_TRUE(direct.report);
  EXPECT_EQ(AsBytes(run.out), *direct.report);
  EXPECT_TRUE(Contains(run.out, "Image size      : 4(H) \x81\x7E 2(V) \r\n"));  // code page 932
  EXPECT_NE(run.out.back(), '\0');
}

TEST_F(HostDumpTest, RawReportWritesNothingWhenNoReportWasMade) {
  // Type 4 (RT_FORMAT_TIFF) leaves no valid summary, so the analysis makes no report.
  const std::string tiff = dir_.Write("tiff.ras", SunRasterFile(4));
  const Outcome run = Dump({"--raw-report", tiff});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(HostDumpTest, RawModesFailWithTheMessageAndNoBytes) {
  for (const char* flag : {"--raw", "--raw-report"}) {
    const Outcome run = Dump({flag, "--lang", "en", text_});
    EXPECT_EQ(run.status, 1) << flag;
    EXPECT_EQ(run.out, "") << flag;
    EXPECT_EQ(run.err, text_ + ": " + FORMAT_ERROR_EN + "\n" + NOT_RECOGNISED_EN) << flag;
  }
}

// Every mode that prints the plug-in's message line of a failure prints it as ever, and the reason
// on the line after it, indented; a file of 4 GiB gets its reason too, in place of "Unkown error!".
TEST_F(HostDumpTest, SaysTheReasonOnTheLineAfterTheMessage) {
  const std::string missing = (dir_.Path() / "missing.tga").string();
  const std::string huge = dir_.WriteSparse("huge.tga", 0x100000000ULL);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string notRecognised = text_ + ": " + FORMAT_ERROR_EN + "\n" + NOT_RECOGNISED_EN;
  const std::vector<Row> rows = {
      {{text_}, notRecognised},
      {{"--json", text_}, notRecognised},
      {{"--html", text_}, notRecognised},
      {{"--raw", text_}, notRecognised},
      {{"--raw-report", text_}, notRecognised},
      {{"--probe", missing}, missing + ": [ZDA_PLUGIN] File open error!\n" + NOT_OPENED_EN},
      {{"--raw", huge},
       huge + ": [ZDA_PLUGIN] Unkown error!\n  file-too-large: the file has 4,294,967,296 bytes; "
              "the format's 32-bit offsets reach 4,294,967,295 bytes at most\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--lang", "en"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome run = Dump(args);
    EXPECT_EQ(run.status, 1) << row.args.front();
    EXPECT_EQ(run.err, row.err) << row.args.front();
  }
}

TEST_F(HostDumpTest, ProbePrintsTheAnswerThenThePath) {
  const Outcome run = Dump({"--probe", tga_, ras_, text_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2 " + tga_ + "\n1 " + ras_ + "\n0 " + text_ + "\n");
}

// A file that cannot be opened is not a file the plug-in does not support: it fails, as in the
// other modes.
TEST_F(HostDumpTest, ProbeReportsAFileThatCannotBeOpened) {
  const std::string missing = (dir_.Path() / "missing.tga").string();
  const Outcome run = Dump({"--probe", "--lang", "en", tga_, missing, text_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "2 " + tga_ + "\n0 " + text_ + "\n");
  EXPECT_EQ(run.err, missing + ": [ZDA_PLUGIN] File open error!\n" + NOT_OPENED_EN);
  const Outcome folder = Dump({"--probe", "--lang", "en", dir_.Path().string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_TRUE(Contains(folder.err, dir_.Path().string() + ": ")) << folder.err;
  // A FIFO without a writer and a device fail at once, as the plug-in opens neither.
  const std::vector<SpecialFile> specials = MakeSpecialFiles(dir_);
  ASSERT_FALSE(specials.empty()) << "cannot make a FIFO in " << dir_.Path();
  for (const SpecialFile& special : specials) {
    const std::optional<int> status = RunInChildWithin(
        [&] {
          return Dump({"--probe", "--lang", "en", special.path}).status;
        },
        20);
    EXPECT_EQ(status, std::optional<int>(1)) << special.label;
  }
}

// A name may hold an escape sequence that would retitle or clear the terminal, or a line feed
// that would forge a line: wherever a name is shown, its control characters are escaped.
TEST_F(HostDumpTest, EscapesControlCharactersInFileNames) {
  const std::string hostile = "a\x1B]0;owned\x07\nb\xC2\x9B.tga";
  const std::string shown = "a\\x1B]0;owned\\x07\\x0Ab\\u009B.tga";
  const std::string tga = dir_.Write(hostile, FullTga());
  const std::string failing = dir_.Write("c\x1B[2J.txt", AsBytes("not an image"));
  const std::string folder = dir_.Path().string() + "/";
  const Outcome tree = Dump({"--lang", "en", tga, failing});
  EXPECT_EQ(tree.status, 1);
  // The heading, the level-0 name and the report's file-name line.
  std::size_t count = 0;
  for (std::size_t at = tree.out.find(shown); at != std::string::npos;
       at = tree.out.find(shown, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << tree.out;
  EXPECT_TRUE(Contains(tree.out, "File name       : " + shown + "\n")) << tree.out;
  EXPECT_EQ(tree.err, folder + "c\\x1B[2J.txt: " + FORMAT_ERROR_EN + "\n" + NOT_RECOGNISED_EN);
  const Outcome probe = Dump({"--probe", tga, failing});
  EXPECT_EQ(probe.out, "2 " + folder + shown + "\n0 " + folder + "c\\x1B[2J.txt\n");
  for (const Outcome* run : {&tree, &probe}) {
    for (const std::string* text : {&run->out, &run->err}) {
      EXPECT_FALSE(Contains(*text, "\x1B")) << *text;
      EXPECT_FALSE(Contains(*text, "\x07")) << *text;
      EXPECT_FALSE(Contains(*text, "\xC2\x9B")) << *text;
    }
  }
}

// The report's file-name line holds the path's own bytes, not code page 932; JSON keeps a name
// that is not UTF-8 byte for byte beside its readable form.
TEST_F(HostDumpTest, ShowsNonAsciiNamesAlikeInTreeReportAndJson) {
  const std::string cafe = dir_.Write("caf\xC3\xA9.tga", FullTga());
  const Outcome tree = Dump({cafe});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_TRUE(Contains(tree.out, "File name       : caf\xC3\xA9.tga\n")) << tree.out;
  const Outcome json = Dump({"--json", cafe});
  const Json document = Json::parse(json.out);
  EXPECT_EQ(document["path"], cafe);
  EXPECT_FALSE(document.contains("pathBytes"));
  EXPECT_TRUE(Contains(document["report"].get<std::string>(), "File name       : caf\xC3\xA9.tga"));

  const std::string latin1 = dir_.Write("caf\xE9.tga", FullTga());
  const Json lossy = Json::parse(Dump({"--json", latin1}).out);
  EXPECT_EQ(lossy["path"], dir_.Path().string() + "/caf\xEF\xBF\xBD.tga");
  std::string hex;
  for (const char byte : latin1) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    hex += pair;
  }
  EXPECT_EQ(lossy["pathBytes"], hex);
}

// Output that cannot be written (a full disk) fails the run with a line on stderr.
TEST_F(HostDumpTest, WriteErrorsExitWithOneAndSayWhy) {
  const std::vector<std::vector<std::string>> rows = {
      {tga_},        {"--json", tga_}, {"--probe", tga_},
      {"--version"}, {"--raw", tga_},  {"--raw-report", tga_}};
  for (const auto& args : rows) {
    const Outcome run = RunProgram(ZDA_DUMP_FILE, args, {}, "/dev/full");
    EXPECT_EQ(run.status, 1) << args.front();
    EXPECT_TRUE(Contains(run.err, "zda-dump: cannot write the output: "))
        << args.front() << run.err;
  }
}

TEST_F(HostDumpTest, ShowsMessagesInTheChosenLanguage) {
  struct Row {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    const std::string& message;
  };
  const Row rows[] = {
      {"--lang en", {"--lang", "en"}, {"LANG=ja_JP.UTF-8"}, FORMAT_ERROR_EN},
      {"--lang ja", {"--lang", "ja"}, {"LANG=C"}, FORMAT_ERROR_JA},
      {"LANG=ja", {}, {"LANG=ja_JP.UTF-8"}, FORMAT_ERROR_JA},
      {"LC_MESSAGES before LANG", {}, {"LC_MESSAGES=ja_JP", "LANG=en_US.UTF-8"}, FORMAT_ERROR_JA},
      {"LC_ALL before LANG", {}, {"LC_ALL=C", "LANG=ja_JP.UTF-8"}, FORMAT_ERROR_EN},
      {"empty LC_ALL skipped", {}, {"LC_ALL=", "LANG=ja_JP.UTF-8"}, FORMAT_ERROR_JA},
      {"no locale", {}, {}, FORMAT_ERROR_EN},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back(text_);
    const Outcome run = Dump(args, row.environment);
    EXPECT_EQ(run.status, 1) << row.label;
    EXPECT_TRUE(run.err.starts_with(text_ + ": " + row.message + "\n  format-not-recognised: "))
        << row.label << "\n"
        << run.err;
  }
}

TEST_F(HostDumpTest, ExitsWithOneWhenAnyFileFailsAndReportsEachFailure) {
  const std::string missing = (dir_.Path() / "missing.tga").string();
  const Outcome all = Dump({tga_, ras_});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(Contains(all.out, "Color Map R")) << all.out;

  const Outcome some = Dump({"--lang", "en", tga_, text_, ras_, missing});
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(some.err, text_ + ": " + FORMAT_ERROR_EN + "\n" + NOT_RECOGNISED_EN + missing +
                          ": [ZDA_PLUGIN] File open error!\n" + NOT_OPENED_EN);
  EXPECT_TRUE(Contains(some.out, "TGA File Header"));
  EXPECT_TRUE(Contains(some.out, "RAS_MAGIC"));
}

TEST_F(HostDumpTest, ExitsWithTwoOnAUsageError) {
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"--json"},
      {"--no-such-flag", tga_},
      {"--color=sometimes", tga_},
      {"--lang", "fr", tga_},
      {"--raw", tga_, ras_},
      {"--raw-report"},
      {"--json", "--raw", tga_},
      {"--probe", "--raw", tga_},
  };
  for (const auto& args : rows) {
    const Outcome run = Dump(args);
    std::string label;
    for (const std::string& arg : args) label += arg + " ";
    EXPECT_EQ(run.status, 2) << label;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_NE(run.err, "") << label;
  }
  const Outcome help = Dump({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "--raw-report"));
}

// The help says once which modes exclude each other, in the man page's words, rather than
// "Excludes: ..." on the line of each mode.
TEST_F(HostDumpTest, HelpSaysOnceWhichModesExcludeEachOther) {
  const Outcome help = Dump({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_FALSE(Contains(help.out, "Excludes")) << help.out;
  const std::string modes =
      "--json, --html, --raw, --raw-report, --probe and --picture exclude each other (--picture "
      "excludes -o too); --check excludes all of them but --json.";
  const std::size_t at = help.out.find(modes);
  EXPECT_NE(at, std::string::npos) << help.out;
  EXPECT_EQ(help.out.find(modes, at + 1), std::string::npos) << help.out;
  // The man page's sentence, without its marks and line ends.
  std::string man;
  for (const char character : ReadAll(std::string(ZDA_SOURCE_DIR) + "/doc/zda-dump.1.scd")) {
    if (character != '*') man += character == '\n' ? ' ' : character;
  }
  EXPECT_TRUE(Contains(man, modes));
}

// A shell pattern that meets a file named like an option (*.tga and -rf.tga) gives a usage error
// that says how to pass the file: after --, or as ./-rf.tga.
TEST_F(HostDumpTest, HintsAtFilesNamedLikeOptions) {
  TempDir folder;
  for (const char* name : {"--help.tga", "-rf.tga", "a.tga"}) folder.Write(name, FullTga());
  const std::string hint =
      "is a file whose name reads as an option: put -- before the files (zda-dump -- *.tga), or "
      "./ before their names (./*.tga)\n";
  struct Row {
    std::string command;  // run by sh in the folder; $0 is zda-dump
    int status;
    std::string hinted;  // the name the hint gives, empty for none
  };
  const std::vector<Row> rows = {
      {"\"$0\" --check *.tga", 2, "--help.tga"}, {"\"$0\" --probe -rf.tga a.tga", 2, "-rf.tga"},
      {"\"$0\" --no-such-flag a.tga", 2, ""},    {"\"$0\" --probe -- *.tga", 0, ""},
      {"\"$0\" --probe ./*.tga", 0, ""},
  };
  for (const Row& row : rows) {
    const Outcome run =
        RunProgram("/bin/sh", {"-c", "cd \"$ZDA_TEST_DIR\" && " + row.command, ZDA_DUMP_FILE},
                   {"ZDA_TEST_DIR=" + folder.Path().string()});
    EXPECT_EQ(run.status, row.status) << row.command << "\n" << run.err;
    if (row.hinted.empty()) {
      EXPECT_FALSE(Contains(run.err, hint)) << row.command << "\n" << run.err;
    } else {
      EXPECT_TRUE(run.err.ends_with("zda-dump: " + row.hinted + " " + hint)) << row.command << "\n"
                                                                             << run.err;
    }
  }
}

// A copy of zda-dump in a folder of its own, with no plug-in of its own to find.
std::string LonelyDump(const TempDir& dir) {
  const std::filesystem::path alone = dir.Path() / "alone" / "zda-dump";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(ZDA_DUMP_FILE, alone,
                             std::filesystem::copy_options::overwrite_existing);
  return alone.string();
}

TEST_F(HostDumpTest, ExitsWithTwoAndTheLoadersReasonWhenThePluginCannotBeLoaded) {
  const std::string alone = LonelyDump(dir_);
  const std::string absent = (dir_.Path() / "absent" / "ZDA_IMG.zda").string();
  const Outcome missing = RunProgram(alone, {"--plugin", absent, tga_});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(Contains(missing.err, "cannot load the plug-in " + absent + ": "));
  EXPECT_TRUE(Contains(missing.err, "No such file or directory")) << missing.err;

  const Outcome notLibrary = RunProgram(alone, {"--plugin", text_, tga_});
  EXPECT_EQ(notLibrary.status, 2);
  EXPECT_TRUE(Contains(notLibrary.err, "cannot load the plug-in " + text_ + ": not an ELF file"))
      << notLibrary.err;

  // A plug-in cut short would map pages past the end of its file: refused before loading.
  Bytes start(30000);
  std::ifstream whole(ZDA_PLUGIN_FILE, std::ios::binary);
  whole.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
  ASSERT_TRUE(whole) << "the plug-in is smaller than the cut";
  const std::string cut = dir_.Write("cut.zda", start);
  const Outcome truncated = Dump({"--plugin", cut, tga_});
  EXPECT_EQ(truncated.status, 2);
  EXPECT_EQ(truncated.out, "");
  EXPECT_TRUE(Contains(truncated.err, "past the end of the file")) << truncated.err;
  Bytes foreign = start;
  foreign[18] = 0x28;  // e_machine: ARM
  foreign[19] = 0x00;
  const Outcome otherMachine = Dump({"--plugin", dir_.Write("arm.zda", foreign), tga_});
  EXPECT_EQ(otherMachine.status, 2);
  EXPECT_TRUE(Contains(otherMachine.err, "an ELF file for another machine")) << otherMachine.err;

  // Not a ZDA plug-in: a library without the exports, the C library.
  Dl_info libc{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::abort), &libc), 0);
  const Outcome wrongLibrary = RunProgram(alone, {"--plugin", libc.dli_fname, tga_});
  EXPECT_EQ(wrongLibrary.status, 2);
  EXPECT_TRUE(Contains(wrongLibrary.err, "no export named ZDA_")) << wrongLibrary.err;

  // Copied away from the plug-in, zda-dump finds none next to itself nor installed.
  const Outcome lonely = RunProgram(alone, {tga_});
  EXPECT_EQ(lonely.status, 2);
  EXPECT_EQ(lonely.out, "");
  const std::filesystem::path folder = std::filesystem::path(alone).parent_path();
  EXPECT_TRUE(Contains(lonely.err, (folder / "ZDA_IMG.zda").string())) << lonely.err;
  EXPECT_TRUE(Contains(
      lonely.err, (folder / ZDA_PLUGIN_INSTALLED_DIR / "ZDA_IMG.zda").lexically_normal().string()))
      << lonely.err;

  const Outcome chosen = RunProgram(alone, {"--plugin", ZDA_PLUGIN_FILE, tga_});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
}

TEST_F(HostDumpTest, FindsThePluginAsNamedThenNextToItselfThenInstalled) {
  // An installed tree, wherever it lies: bin/zda-dump and the plug-in in its library folder.
  const std::filesystem::path bin = dir_.Path() / "root" / "usr" / "bin";
  const std::filesystem::path installed =
      (bin / ZDA_PLUGIN_INSTALLED_DIR / "ZDA_IMG.zda").lexically_normal();
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(installed.parent_path());
  std::filesystem::copy_file(ZDA_DUMP_FILE, bin / "zda-dump");
  std::filesystem::copy_file(ZDA_PLUGIN_FILE, installed);
  const std::string program = (bin / "zda-dump").string();
  const Outcome fromInstalled = RunProgram(program, {"--version"});
  EXPECT_EQ(fromInstalled.status, 0) << fromInstalled.err;
  EXPECT_TRUE(Contains(fromInstalled.out, "plug-in " + installed.string() + "\n"))
      << fromInstalled.out;

  // A file the user names comes before the plug-in of its own: --plugin before ZDA_PLUGIN, and
  // ZDA_PLUGIN when there is no --plugin.
  const Outcome named = RunProgram(program, {"--plugin", "/nowhere.zda", "--version"});
  EXPECT_EQ(named.status, 2);
  EXPECT_TRUE(Contains(named.err, "cannot load the plug-in /nowhere.zda")) << named.err;
  const Outcome namedInEnvironment =
      RunProgram(program, {"--version"}, {"ZDA_PLUGIN=/nowhere.zda"});
  EXPECT_EQ(namedInEnvironment.status, 2);
  EXPECT_TRUE(Contains(namedInEnvironment.err, "cannot load the plug-in /nowhere.zda"))
      << namedInEnvironment.err;
  const std::string alone = LonelyDump(dir_);
  const std::string environment = std::string("ZDA_PLUGIN=") + ZDA_PLUGIN_FILE;
  const Outcome fromEnvironment = RunProgram(alone, {"--version"}, {environment});
  EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
  EXPECT_TRUE(Contains(fromEnvironment.out, std::string("plug-in ") + ZDA_PLUGIN_FILE + "\n"));
  const Outcome optionFirst = RunProgram(alone, {"--plugin", "/nowhere.zda", tga_}, {environment});
  EXPECT_EQ(optionFirst.status, 2);
  EXPECT_TRUE(Contains(optionFirst.err, "cannot load the plug-in /nowhere.zda")) << optionFirst.err;

  const Outcome help = Dump({"--help"});
  EXPECT_TRUE(Contains(help.out, "ZDA_PLUGIN")) << help.out;
  EXPECT_TRUE(Contains(help.out, ZDA_PLUGIN_INSTALLED_DIR)) << help.out;
}

// Runs zda-dump with the file input as its standard input.
Outcome DumpFromStdin(const std::string& input, std::vector<std::string> args,
                      std::vector<std::string> environment = {}) {
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" < \"$ZDA_TEST_INPUT\"", ZDA_DUMP_FILE});
  environment.push_back("ZDA_TEST_INPUT=" + input);
  return RunProgram("/bin/sh", std::move(args), std::move(environment));
}

TEST_F(HostDumpTest, ReadsStandardInputUnderTheNameGivenAndLeavesNoCopy) {
  const std::filesystem::path spoolDir = dir_.Path() / "tmp";
  std::filesystem::create_directories(spoolDir);
  const std::string tmp = "TMPDIR=" + spoolDir.string();
  struct Row {
    const char* label;
    std::string input;
    std::vector<std::string> args;
    std::string sameAs;  // the file whose raw block the input must give; none when it fails
  };
  const std::vector<Row> rows = {
      {"TGA named by --name", tga_, {"--raw", "--name", "image.tga", "-"}, tga_},
      {"the final component of --name", tga_, {"--raw", "--name", "a/b\\image.tga", "-"}, tga_},
      {"Sun raster, known by its magic number", ras_, {"--raw", "--name", "image.ras", "-"}, ras_},
      {"TGA without a name: no .tga extension", tga_, {"--raw", "-"}, ""},
  };
  for (const Row& row : rows) {
    const Outcome run = DumpFromStdin(row.input, row.args, {tmp});
    if (row.sameAs.empty()) {
      EXPECT_EQ(run.status, 1) << row.label;
      EXPECT_EQ(run.out, "") << row.label;
      EXPECT_TRUE(Contains(run.err, "-: " + FORMAT_ERROR_EN)) << row.label << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << row.label << run.err;
      // The block begins with the name the plug-in saw, the same as the file's here.
      EXPECT_EQ(run.out, Dump({"--raw", row.sameAs}).out) << row.label;
    }
    EXPECT_TRUE(std::filesystem::is_empty(spoolDir)) << row.label;
  }

  // The tree and the document name the input "-" and the file item the name the plug-in saw.
  const Outcome json = DumpFromStdin(tga_, {"--json", "--name", "dir/photo.tga", "-", ras_}, {tmp});
  EXPECT_EQ(json.status, 0) << json.err;
  std::istringstream lines(json.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const Json document = Json::parse(line);
  EXPECT_EQ(document["path"], "-");
  EXPECT_EQ(document["items"][0]["name"], "photo.tga");
  EXPECT_EQ(document["fileSize"], FullTga().size());
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(Json::parse(line)["path"], ras_);
  EXPECT_TRUE(std::filesystem::is_empty(spoolDir));

  // Without --name the plug-in sees "stdin", which a Sun raster file needs no more than.
  const Outcome unnamed = DumpFromStdin(ras_, {"--json", "-"}, {tmp});
  EXPECT_EQ(unnamed.status, 0) << unnamed.err;
  EXPECT_EQ(Json::parse(unnamed.out)["items"][0]["name"], "stdin");
}

TEST_F(HostDumpTest, RefusesStandardInputTwiceAndANameWithoutIt) {
  const std::vector<std::vector<std::string>> rows = {
      {"-", "-"},
      {"--name", "photo.tga", tga_},
      {"--name", "dir/", "-"},
      {"--name", "..", "-"},
  };
  for (const auto& args : rows) {
    const Outcome run = DumpFromStdin(tga_, args);
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.out, "") << args[1];
    EXPECT_NE(run.err, "") << args[1];
  }
}

// A --name the file system refuses is shown escaped, as every name is.
TEST_F(HostDumpTest, EscapesANameThatCannotBeCreated) {
  const std::filesystem::path spoolDir = dir_.Path() / "tmp";
  std::filesystem::create_directories(spoolDir);
  const std::string name = "\x1B]0;owned\x07" + std::string(300, 'a') + ".tga";
  const Outcome run = DumpFromStdin(tga_, {"--name", name, "-"}, {"TMPDIR=" + spoolDir.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "zda-dump: -: cannot create ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "/\\x1B]0;owned\\x07aaaa")) << run.err;
  EXPECT_FALSE(Contains(run.err, "\x1B")) << run.err;
  EXPECT_FALSE(Contains(run.err, "\x07")) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(spoolDir));
}

// The plug-in reads files of at most 4 GiB - 1 bytes: standard input is not copied past that, and
// a file that is larger already is refused before anything is copied.
TEST_F(HostDumpTest, RefusesStandardInputLargerThanThePluginReads) {
  const std::filesystem::path spoolDir = dir_.Path() / "tmp";
  std::filesystem::create_directories(spoolDir);
  const std::string huge = dir_.WriteSparse("huge.tga", 0x100000000ULL);
  const Outcome run =
      DumpFromStdin(huge, {"--name", "huge.tga", "-"}, {"TMPDIR=" + spoolDir.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "zda-dump: -: standard input is a file of 4294967296 bytes; the plug-in reads files of "
            "at most 4294967295 bytes (4 GiB - 1)\n");
  EXPECT_TRUE(std::filesystem::is_empty(spoolDir));
}

TEST(HostStdinCopyTest, CopiesAtMostTheLimit) {
  struct Row {
    std::size_t bytes;
    CopyOutcome outcome;
  };
  for (const Row row : {Row{0, CopyOutcome::COPIED}, Row{100000, CopyOutcome::COPIED},
                        Row{100001, CopyOutcome::TOO_LARGE}, Row{300000, CopyOutcome::TOO_LARGE}}) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    const std::string bytes(row.bytes, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), in);
    std::rewind(in);
    std::string reason;
    EXPECT_EQ(CopyAtMost(in, out, 100000, &reason), row.outcome) << row.bytes;
    // What was copied never passes the limit.
    EXPECT_LE(std::ftell(out), 100000) << row.bytes;
    if (row.outcome == CopyOutcome::COPIED) {
      EXPECT_EQ(std::ftell(out), static_cast<long>(row.bytes));
    }
    std::fclose(in);
    std::fclose(out);
  }
}

// Starts zda-dump with in as its standard input and out as its stdout; stderr goes to errPath.
// prepare runs in the child before the program, with every signal at its default.
pid_t StartDump(std::vector<std::string> args, std::vector<std::string> environment, int in,
                int out, const std::string& errPath, const std::function<void()>& prepare = {}) {
  args.insert(args.begin(), ZDA_DUMP_FILE);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
      std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (prepare) prepare();
    execve(ZDA_DUMP_FILE, argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

struct Ending {
  int status = -1;  // the exit status, -1 when a signal ended the program
  int signal = 0;   // the signal that ended it, 0 when it exited
};

Ending WaitFor(pid_t child) {
  int wait = 0;
  waitpid(child, &wait, 0);
  Ending ending;
  if (WIFEXITED(wait)) ending.status = WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) ending.signal = WTERMSIG(wait);
  return ending;
}

// True once path holds a folder that holds a file, within a few seconds.
bool AwaitCopy(const std::filesystem::path& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    for (const auto& folder : std::filesystem::directory_iterator(path)) {
      if (folder.is_directory() && !std::filesystem::is_empty(folder.path())) return true;
    }
    usleep(10000);
  }
  return false;
}

// Another process cuts the file short while zda-dump reads its image data again after the
// analysis: in every mode that reads it so, a failure with the reason and exit status 1, no crash,
// and nothing left behind (no page, no temporary file of -o or of --as tga; the tree of a failed
// file is written, as ever).
TEST_F(HostDumpTest, FailsWithTheReasonWhenTheFileIsCutWhileRead) {
  // Over 1 MiB of run-length image data, raw packets of 128 pixels, and no footer: the walk of the
  // packets is the last read.
  TgaHeaderFields header = RleTrueColorHeader(1024, 1024, 8);
  header.imageType = 11;
  TgaBuilder tga(header);
  Bytes pixels;
  for (int packet = 0; packet < 1024 * 1024 / 128; ++packet) {
    PutRawPacket(pixels, 128, Bytes(128, static_cast<std::uint8_t>(packet)));
  }
  tga.Append(pixels);
  const std::filesystem::path temp = dir_.Path() / "tmp";
  const std::filesystem::path out = dir_.Path() / "out";
  struct Row {
    std::vector<std::string> args;
    std::string name;
    std::string failure;               // what the reason begins with on stderr or stdout
    std::vector<std::string> written;  // the files in out afterwards
  };
  const std::string changed = "the file changed while it was read: it had 1056786 bytes, but";
  const std::vector<Row> rows = {
      {{}, "image.tga", changed, {}},
      {{"--json"}, "image.tga", changed, {}},
      {{"--html", "-o", (out / "page.html").string()}, "image.tga", changed, {}},
      {{"--as", "tga", "-o", (out / "tree.txt").string()}, "image.targa", changed, {"tree.txt"}},
      {{"--check"}, "image.tga", "file-changed: " + changed, {}},
  };
  for (const Row& row : rows) {
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(out);
    const std::string file = dir_.Write("cut/" + row.name, tga.bytes());
    std::vector<std::string> args = row.args;
    args.push_back(file);
    const Outcome run =
        Dump(args, {"LD_PRELOAD=" ZDA_CUT_FILE_SHIM, "ZDA_CUT_FILE=" + file, "ZDA_CUT_TO=600000",
                    "TMPDIR=" + temp.string(), "ASAN_OPTIONS=verify_asan_link_order=0"});
    const std::string what = row.args.empty() ? "tree" : row.args.front();
    EXPECT_EQ(run.status, 1) << what << "\n" << run.out << run.err;
    EXPECT_EQ(std::filesystem::file_size(file), 600000u) << what;
    EXPECT_TRUE(Contains(run.err + run.out, row.failure)) << what << "\n" << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << what;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, row.written) << what;
    std::filesystem::remove_all(dir_.Path() / "cut");
    std::filesystem::remove_all(out);
  }
}

// Ended by a signal while it reads standard input, zda-dump leaves no copy behind, and ends as the
// signal would have ended it.
TEST_F(HostDumpTest, RemovesTheCopyOfStandardInputWhenASignalEndsIt) {
  const std::filesystem::path spoolDir = dir_.Path() / "tmp";
  std::filesystem::create_directories(spoolDir);
  const std::string errPath = (dir_.Path() / "err").string();
  const int devNull = open("/dev/null", O_WRONLY);
  // A write to a pipe whose reader is gone would end this test: refused quietly instead.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = StartDump({"--name", "image.tga", "-"}, {"TMPDIR=" + spoolDir.string()},
                                  input[0], devNull, errPath, [&] { close(input[1]); });
    close(input[0]);
    const Bytes start = FullTga();
    EXPECT_EQ(write(input[1], start.data(), 20), 20);
    EXPECT_TRUE(AwaitCopy(spoolDir)) << strsignal(signal);
    kill(child, signal);
    const Ending ending = WaitFor(child);
    close(input[1]);
    EXPECT_EQ(ending.signal, signal) << strsignal(signal) << " " << ReadAll(errPath);
    EXPECT_TRUE(std::filesystem::is_empty(spoolDir)) << strsignal(signal);
  }
  std::signal(SIGPIPE, previous);
  close(devNull);
}

// A reader that goes away ends zda-dump with SIGPIPE, as it ends any filter, in every mode, and
// the copy of standard input goes with it.
TEST_F(HostDumpTest, EndsWithSigpipeWhenTheReaderGoesAway) {
  const std::filesystem::path spoolDir = dir_.Path() / "tmp";
  std::filesystem::create_directories(spoolDir);
  const std::string errPath = (dir_.Path() / "err").string();
  const int input = open(tga_.c_str(), O_RDONLY);
  for (const std::vector<std::string>& mode : EVERY_MODE) {
    const std::string label = mode.empty() ? "tree" : mode.front();
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--name", "image.tga", "-"});
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);
    lseek(input, 0, SEEK_SET);
    const pid_t child = StartDump(args, {"TMPDIR=" + spoolDir.string()}, input, output[1], errPath);
    close(output[1]);
    const Ending ending = WaitFor(child);
    EXPECT_EQ(ending.signal, SIGPIPE)
        << label << " exit " << ending.status << " " << ReadAll(errPath);
    EXPECT_TRUE(std::filesystem::is_empty(spoolDir)) << label;
  }
  close(input);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// -o never writes over what zda-dump is about to read or is running: an input, by any of its
// names, standard input, or the plug-in.
TEST_F(HostDumpTest, RefusesAnOutputFileThatIsAnInputOrThePlugin) {
  const std::string before = ReadAll(tga_);
  const std::string hard = (dir_.Path() / "hard.tga").string();
  const std::string soft = (dir_.Path() / "soft.tga").string();
  std::filesystem::create_hard_link(tga_, hard);
  std::filesystem::create_symlink(tga_, soft);
  for (const std::vector<std::string>& mode : EVERY_MODE) {
    for (const std::string& target : {tga_, hard, soft}) {
      std::vector<std::string> args = mode;
      args.insert(args.end(), {tga_, "-o", target});
      const std::string label = (mode.empty() ? "tree" : mode.front()) + " -o " + target;
      const Outcome run = Dump(args);
      EXPECT_EQ(run.status, 2) << label << run.err;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_TRUE(Contains(run.err, "zda-dump: -o " + target + " is the input " + tga_))
          << label << run.err;
      EXPECT_EQ(ReadAll(tga_), before) << label;
    }
  }
  const Outcome second = Dump({ras_, soft, "-o", hard});
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_EQ(ReadAll(tga_), before);

  const Outcome fromStdin = DumpFromStdin(tga_, {"--name", "image.tga", "-", "-o", hard});
  EXPECT_EQ(fromStdin.status, 2) << fromStdin.err;
  EXPECT_TRUE(Contains(fromStdin.err, "is standard input")) << fromStdin.err;
  EXPECT_EQ(ReadAll(tga_), before);

  // A copy of the plug-in, so that a failure here leaves the suite's own plug-in whole.
  const std::string plugin = (dir_.Path() / "plugin" / "ZDA_IMG.zda").string();
  std::filesystem::create_directories(dir_.Path() / "plugin");
  std::filesystem::copy_file(ZDA_PLUGIN_FILE, plugin);
  const std::string pluginBytes = ReadAll(plugin);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{tga_}, {"--version"}, {"--raw", tga_}}) {
    std::vector<std::string> line = {"--plugin", plugin, "-o", plugin};
    line.insert(line.end(), args.begin(), args.end());
    const Outcome run = Dump(line);
    EXPECT_EQ(run.status, 2) << args.front() << run.err;
    EXPECT_TRUE(Contains(run.err, "zda-dump: -o " + plugin + " is the plug-in")) << run.err;
    EXPECT_EQ(ReadAll(plugin), pluginBytes) << args.front();
  }
  EXPECT_EQ(FolderEntries(dir_.Path() / "plugin"), std::vector<std::string>{"ZDA_IMG.zda"});
}

// The file of -o takes its new content whole or not at all: a write that fails part way leaves
// what it held before, and no other file.
TEST_F(HostDumpTest, ReplacesTheOutputFileOnlyWhenEveryByteIsWritten) {
  const std::filesystem::path folder = dir_.Path() / "out";
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "page.txt").string();
  const std::string errPath = (dir_.Path() / "err").string();
  {
    std::ofstream old(target, std::ios::binary);
    old << "what the file held\n";
  }
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  const std::string many = dir_.Write("many.tga", ManyFieldsTga(2000));
  const int devNull = open("/dev/null", O_RDWR);
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--color=never"}, {"--json"}, {"--html"}, {"--raw"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {many, "-o", target});
    // A file-size limit below the output, the limit's signal ignored: the write fails (EFBIG).
    // (The limit leaves room for the log of a memory checker that runs the program.)
    const pid_t child = StartDump(args, {}, devNull, devNull, errPath, [] {
      const rlimit limit{64 * 1024, 64 * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, SIG_IGN);
    });
    const Ending ending = WaitFor(child);
    const std::string err = ReadAll(errPath);
    EXPECT_EQ(ending.status, 1) << mode.front() << err;
    EXPECT_TRUE(Contains(err, "zda-dump: cannot write the output: ")) << mode.front() << err;
    const std::string kept = ReadAll(target);
    EXPECT_TRUE(kept == "what the file held\n") << mode.front() << ": " << kept.size() << " bytes";
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.txt"}) << mode.front();
  }
  close(devNull);

  // Written whole, the new content takes the old file's place and keeps its permissions.
  const Outcome replaced = Dump({"--json", tga_, "-o", target});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadAll(target), Dump({"--json", tga_}).out);
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.txt"});
  // A new file gets the permissions any new file gets.
  const std::string fresh = (folder / "new.txt").string();
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Dump({"--probe", tga_, "-o", fresh}).status, 0);
  EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms(0666 & ~mask));
  // Through a symbolic link, the file it points to is replaced and the link kept.
  const std::string link = (folder / "link.txt").string();
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(Dump({"--probe", tga_, "-o", link}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "2 " + tga_ + "\n");
}

// The plug-in's report names the file on its first lines; a name that holds a line end and the
// next line's label is still one name, shown escaped, and adds no line to the report.
TEST_F(HostDumpTest, ShowsAReportFileNameThatHoldsLineEndsAsOneName) {
  const std::string name = "a\r\nFile size       : 1 bytes\r\nFile type       : Sun raster.tga";
  const std::string path = dir_.Write(name, FullTga());
  const Outcome tree = Dump({"--lang", "en", path});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_TRUE(Contains(tree.out,
                       "File name       : a\\x0D\\x0AFile size       : 1 bytes\\x0D\\x0AFile "
                       "type       : Sun raster.tga\nFile size       : "))
      << tree.out;
  EXPECT_FALSE(Contains(tree.out, "\nFile size       : 1 bytes")) << tree.out;
  EXPECT_FALSE(Contains(tree.out, "\nFile type       : Sun raster")) << tree.out;
  const Json document = Json::parse(Dump({"--json", path}).out);
  EXPECT_TRUE(Contains(document["report"].get<std::string>(),
                       "File name       : " + name + "\r\nFile size       : "));
}

TEST_F(HostDumpTest, PaintsOnATerminalUnlessNoColorAndWhenAskedTo) {
  EXPECT_TRUE(Contains(DumpOnTerminal({tga_}, {}), "\x1B["));
  EXPECT_FALSE(Contains(DumpOnTerminal({tga_}, {"NO_COLOR=1"}), "\x1B["));
  EXPECT_TRUE(Contains(DumpOnTerminal({"--color=always", tga_}, {"NO_COLOR=1"}), "\x1B["));
  EXPECT_FALSE(Contains(DumpOnTerminal({"--color=never", tga_}, {}), "\x1B["));
  EXPECT_TRUE(Contains(Dump({"--color=always", tga_}).out, "\x1B["));
  EXPECT_FALSE(Contains(Dump({"--color", "auto", tga_}).out, "\x1B["));
}

TEST_F(HostDumpTest, VersionNamesTheHostAndThePlugin) {
  const Outcome run = Dump({"--version"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "zda-dump ")) << run.out;
  EXPECT_TRUE(Contains(run.out, "ZDA00001")) << run.out;
  EXPECT_TRUE(Contains(run.out, "ZDA_IMG.zda ver. 0.001\xCE\xB2 Image file analyze Plug-In"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "Image file(*.tga;*.ras) *.tga;*.ras")) << run.out;
}

}  // namespace
}  // namespace zda::test
