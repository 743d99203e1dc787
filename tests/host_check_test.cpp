// zda-dump --check end to end: the verdict lines and the summary, folders and lists, the order of
// the output whatever the workers, sharding, a worker that crashes or hangs, the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_program.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

Bytes SoundRaster() {
  SunRasterFields fields;
  fields.width = 4;
  fields.height = 2;
  fields.length = 8;
  return BuildSunRaster(fields, RasterOrder::BIG, 8);
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Outcome Check(std::vector<std::string> args, std::vector<std::string> environment = {}) {
  args.insert(args.begin(), {"--check", "--lang", "en"});
  return RunProgram(ZDA_DUMP_FILE, std::move(args), std::move(environment));
}

// Runs zda-dump with standard input read from the file input.
Outcome CheckFromStdin(const std::string& input, std::vector<std::string> args) {
  args.insert(args.begin(),
              {"-c", "exec \"$0\" \"$@\" < \"$ZDA_TEST_INPUT\"", ZDA_DUMP_FILE, "--check"});
  return RunProgram("/bin/sh", std::move(args), {"ZDA_TEST_INPUT=" + input});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines without the summary, which ends every run.
std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  if (!lines.empty()) lines.pop_back();
  return lines;
}

std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  for (const std::string& line : Lines(text)) lines.push_back(Json::parse(line));
  return lines;
}

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class HostCheckTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string sound_ = dir_.Write("sound.tga", SoundTga());
  const std::string odd_ = dir_.Write("odd.tga", OddTga());
  const std::string short_ = dir_.Write("short.tga", ShortTga());
  const std::string raster_ = dir_.Write("image.ras", SoundRaster());
  const std::string text_ = dir_.Write("notes.txt", Text("not an image"));
};

TEST_F(HostCheckTest, WritesAVerdictLineForEveryFileAndASummary) {
  const Outcome run = Check({sound_, odd_, short_, raster_, text_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "ok   " + sound_);
  EXPECT_EQ(lines[1], "warn " + odd_ +
                          ": tga-image-type-undefined at 0x2: Image Type 7 is none of the defined "
                          "types (0-3, 9-11, 32, 33)");
  EXPECT_TRUE(lines[2].starts_with("fail " + short_ + ": larger-than-file at 0x12: ")) << lines[2];
  EXPECT_EQ(lines[3], "ok   " + raster_);
  EXPECT_TRUE(lines[4].starts_with("fail " + text_ + ": format-not-recognised: ")) << lines[4];
  EXPECT_TRUE(lines[5].starts_with("5 files: 2 ok, 1 warn, 2 fail (1 not recognised) in "))
      << lines[5];
  EXPECT_TRUE(lines[5].ends_with(" s")) << lines[5];
}

TEST_F(HostCheckTest, ExitsBySeverity) {
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Row> rows = {
      {{sound_, raster_}, 0},
      {{sound_, odd_}, 0},
      {{"--fail-on", "warn", sound_, odd_}, 1},
      {{"--fail-on", "warn", sound_}, 0},
      {{"--fail-on", "fail", short_}, 1},
      {{sound_, text_}, 1},
  };
  for (const Row& row : rows) {
    const Outcome run = Check(row.args);
    EXPECT_EQ(run.status, row.status) << row.args.front() << "\n" << run.out << run.err;
  }
}

TEST_F(HostCheckTest, RefusesWhatItCannotDo) {
  const std::vector<std::vector<std::string>> rows = {
      {"--check", "--raw", sound_},
      {"--check", "--probe", sound_},
      {"--check", "--html", sound_},
      {"-r", sound_},
      {"--shard", "1/2", sound_},
      {"--check", "--shard", "0/2", sound_},
      {"--check", "--shard", "3/2", sound_},
      {"--check", "--shard", "1/x", sound_},
      {"--check", "-j", "0", sound_},
      {"--check", "--timeout", "-1", sound_},
      {"--check", "--fail-on", "info", sound_},
      {"--check", "-0", sound_},
      {"--check"},
      {"--check", "--files-from", "-", "-"},
  };
  for (const auto& args : rows) {
    const Outcome run = RunProgram(ZDA_DUMP_FILE, args);
    EXPECT_EQ(run.status, 2) << args[1] << " " << run.out;
    EXPECT_EQ(run.out, "") << args[1];
  }
  const Outcome missing = Check({"--files-from", (dir_.Path() / "none.txt").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, "cannot read --files-from")) << missing.err;
}

// A folder stands for its files: those named .tga or .ras in any case and those the plug-in takes
// whatever their name; -r goes into the subfolders, -L follows links.
TEST_F(HostCheckTest, WalksFoldersForTheImagesInThem) {
  TempDir tree;
  const fs::path root = tree.Path();
  tree.Write("a.TGA", SoundTga());
  tree.Write("b.Ras", SoundRaster());
  tree.Write("raster.bin", SoundRaster());  // a Sun raster by its magic number
  tree.Write("notes.txt", Text("not an image"));
  tree.Write("sub/c.tga", OddTga());
  tree.Write("sub/deeper/d.tga", SoundTga());
  fs::create_symlink(root / "a.TGA", root / "link.tga");
  fs::create_directory_symlink(root / "sub", root / "linked-sub");
  fs::create_directory_symlink(root, root / "sub" / "loop");

  const auto names = [&](const Outcome& run) {
    std::vector<std::string> found;
    for (const std::string& line : FileLines(run.out)) {
      found.push_back(
          fs::path(line.substr(5, line.find(':', 5) - 5)).lexically_relative(root).string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::string folder = root.string();
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(Check({folder})), (Names{"a.TGA", "b.Ras", "raster.bin"}));
  EXPECT_EQ(names(Check({"-r", folder})),
            (Names{"a.TGA", "b.Ras", "raster.bin", "sub/c.tga", "sub/deeper/d.tga"}));
  // Followed, the link to the root is not walked again; the linked folder is walked as itself.
  EXPECT_EQ(names(Check({"-r", "-L", folder})),
            (Names{"a.TGA", "b.Ras", "link.tga", "linked-sub/c.tga", "linked-sub/deeper/d.tga",
                   "raster.bin", "sub/c.tga", "sub/deeper/d.tga"}));
  // Named, a link is a file like any other, and so is a file of any name.
  const Outcome named = Check({(root / "link.tga").string(), (root / "notes.txt").string()});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(FileLines(named.out).size(), 2u);
}

// --as tga takes effect with --check and with -: every named file, and the copy of standard
// input, is shown to the plug-in as a TGA file; a folder's walk also takes the files whose first
// bytes read as a TGA header.
TEST_F(HostCheckTest, ShowsFilesAsTgaWithAsTga) {
  TempDir folder;
  const std::string targa = folder.Write("photo.targa", SoundTga());
  folder.Write("notes.txt", Text("not an image"));
  folder.Write("a.tga", SoundTga());
  struct Row {
    std::string what;
    Outcome run;
    int status;
    std::vector<std::string> lines;  // without the summary; empty: the run's output is not lines
  };
  const std::vector<Row> rows = {
      {"a named file", Check({"--as", "tga", targa}), 0, {"ok   " + targa}},
      {"a folder",
       Check({"--as", "tga", "-j", "1", folder.Path().string()}),
       0,
       {"ok   " + (folder.Path() / "a.tga").string(), "ok   " + targa}},
      {"standard input", CheckFromStdin(targa, {"--as", "tga", "-"}), 0, {"ok   -"}},
      {"standard input, no --check",
       RunProgram("/bin/sh", {"-c", "exec \"$0\" --as tga - < \"$ZDA_TEST_INPUT\"", ZDA_DUMP_FILE},
                  {"ZDA_TEST_INPUT=" + targa}),
       0,
       {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.run.status, row.status) << row.what << "\n" << row.run.out << row.run.err;
    if (row.lines.empty()) continue;
    std::vector<std::string> lines = FileLines(row.run.out);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, row.lines) << row.what << "\n" << row.run.out;
  }
}

// A walk counts the files it leaves out, --as tga takes the TGA files among them, and a check that
// judged no file at all says so and fails.
TEST_F(HostCheckTest, CountsTheFilesAWalkLeavesOut) {
  TempDir textures;
  textures.Write("a.tga", SoundTga());
  for (const char* name : {"b.targa", "c.icb", "d.vda", "e.vst", "f"}) {
    textures.Write(name, SoundTga());
  }
  const std::string folder = textures.Path().string();
  const Outcome plain = Check({"-r", "--fail-on", "warn", folder});
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  const std::string summary = Lines(plain.out).back();
  EXPECT_TRUE(summary.starts_with("1 file: 1 ok, 0 warn, 0 fail in ")) << summary;
  EXPECT_TRUE(summary.ends_with(" s; 5 left out: not .tga/.ras and not taken by the probe"))
      << summary;
  const std::vector<Json> json = JsonLines(Check({"--json", folder}).out);
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.back()["summary"]["leftOut"], 5);
  const Outcome asTga = Check({"--as", "tga", folder});
  EXPECT_EQ(asTga.status, 0) << asTga.out << asTga.err;
  EXPECT_TRUE(Lines(asTga.out).back().starts_with("6 files: 6 ok, 0 warn, 0 fail in "))
      << asTga.out;
  EXPECT_FALSE(Contains(asTga.out, "left out")) << asTga.out;

  TempDir other;
  other.Write("notes.txt", Text("not an image"));
  const Outcome none = Check({other.Path().string()});
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  EXPECT_TRUE(Contains(none.err,
                       "zda-dump: no file was judged; 1 left out: not .tga/.ras and not taken by "
                       "the probe (--as tga takes TGA files under other names)\n"))
      << none.err;
  TempDir empty;
  const Outcome nothing = Check({empty.Path().string()});
  EXPECT_EQ(nothing.status, 1) << nothing.out << nothing.err;
  EXPECT_EQ(nothing.err, "zda-dump: no file was judged\n");
}

// A file named .tga whose first bytes are another format's signature is named by it, not given a
// TGA reason, and counts as not recognised.
TEST_F(HostCheckTest, NamesAnotherFormatUnderATgaName) {
  TempDir folder;
  Bytes bmp = Text("BM");
  PutU32LE(bmp, 30);
  PutFill(bmp, 24, 0);
  Bytes dds = Text("DDS ");
  PutU32LE(dds, 124);
  PutFill(dds, 120, 0);
  const std::vector<std::pair<Bytes, std::string>> rows = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
       "a PNG image"},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}, "a JPEG image"},
      {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "a GIF image"},
      {bmp, "a BMP image"},
      {dds, "a DDS texture"},
      {Text("\n<!DOCTYPE html>\n<title>404</title>\n"), "an HTML document"},
      {Text("width 640, height 480\r\n"), "a text file"},
  };
  std::vector<std::string> args = {"-j", "1", sound_, short_};
  std::vector<std::string> expected = {"ok   " + sound_};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    args.push_back(folder.Write("file" + std::to_string(i) + ".tga", rows[i].first));
    expected.push_back("fail " + args.back() + ": not-this-format: " + rows[i].second);
  }
  const Outcome run = Check(args);
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = FileLines(run.out);
  ASSERT_EQ(lines.size(), rows.size() + 2) << run.out;
  EXPECT_EQ(lines[0], expected[0]);
  EXPECT_TRUE(lines[1].starts_with("fail " + short_ + ": larger-than-file")) << lines[1];
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(lines[i + 2], expected[i + 1]);
  EXPECT_TRUE(Lines(run.out).back().starts_with("9 files: 1 ok, 0 warn, 8 fail (7 not recognised)"))
      << run.out;
  const std::vector<Json> json = JsonLines(Check({"--json", args[4]}).out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["notRecognised"], true);
  EXPECT_EQ(json[0]["reasons"][0]["id"], "not-this-format");
}

TEST_F(HostCheckTest, ReadsTheFilesOfAList) {
  const std::string lines = dir_.Write("list.txt", Text(sound_ + "\n\n" + odd_ + "\r\n" + text_));
  const std::string nul = dir_.Write("list0", Text(sound_ + '\0' + odd_ + '\0'));
  const auto paths = [](const Outcome& run) {
    std::vector<std::string> found;
    for (const Json& line : JsonLines(run.out)) {
      if (line.contains("path")) found.push_back(line["path"]);
    }
    return found;
  };
  using Paths = std::vector<std::string>;
  EXPECT_EQ(paths(Check({"--json", "--files-from", lines})), (Paths{sound_, odd_, text_}));
  EXPECT_EQ(paths(Check({"--json", "--files-from", nul, "-0"})), (Paths{sound_, odd_}));
  // The FILE arguments first, then the list; the list from standard input.
  EXPECT_EQ(paths(CheckFromStdin(nul, {"--json", raster_, "--files-from", "-", "-0"})),
            (Paths{raster_, sound_, odd_}));
  // In a list, "-" is a file of that name.
  TempDir named;
  named.Write("-", SoundRaster());
  named.Write("list.txt", Text("-\n"));
  const Outcome dash = RunProgram(
      "/bin/sh",
      {"-c", "cd \"$ZDA_TEST_DIR\" && exec \"$0\" --check --files-from list.txt", ZDA_DUMP_FILE},
      {"ZDA_TEST_DIR=" + named.Path().string()});
  ASSERT_FALSE(dash.out.empty()) << dash.err;
  EXPECT_EQ(Lines(dash.out).front(), "ok   -") << dash.out << dash.err;
  // A FILE "-" is standard input, under the name --name gives.
  const Outcome piped = CheckFromStdin(odd_, {"--name", "odd.tga", "-"});
  EXPECT_EQ(Lines(piped.out).front(),
            "warn -: tga-image-type-undefined at 0x2: Image Type 7 is none of the defined types "
            "(0-3, 9-11, 32, 33)");
}

// A list that cannot be read to its end stops the check with exit status 2: a read error is not
// the end of the list, and neither is an entry longer than any path. A UTF-8 byte order mark is
// no part of the first name.
TEST_F(HostCheckTest, ReadsAListToItsEndOrStops) {
  const std::string marked = dir_.Write("marked.txt", Text("\xEF\xBB\xBF" + sound_ + "\r\n"));
  const Outcome withMark = Check({"--files-from", marked});
  EXPECT_EQ(withMark.status, 0) << withMark.err;
  EXPECT_EQ(FileLines(withMark.out), (std::vector<std::string>{"ok   " + sound_}));

  Bytes utf16 = {0xFF, 0xFE};
  for (const char character : sound_ + "\r\n") {
    utf16.push_back(static_cast<std::uint8_t>(character));
    utf16.push_back(0);
  }
  struct Row {
    const char* what;
    Outcome run;
    const char* reason;
  };
  const Row rows[] = {
      {"UTF-16", Check({"--files-from", dir_.Write("utf16.txt", utf16)}),
       "is written in UTF-16; write it in UTF-8"},
      {"endless line",
       Check({"--files-from",
              dir_.Write("long.txt", Text(sound_ + "\n" + std::string(70000, 'a') + "\n"))}),
       "entry 2 is longer than 65536 bytes"},
      {"folder on stdin", CheckFromStdin(dir_.Path().string(), {"--files-from", "-"}),
       "Is a directory"},
      {"read error", Check({"--files-from", "/proc/self/mem"}), "Input/output error"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.run.status, 2) << row.what << "\n" << row.run.out << row.run.err;
    EXPECT_TRUE(Contains(row.run.err, "cannot read --files-from")) << row.what << row.run.err;
    EXPECT_TRUE(Contains(row.run.err, row.reason)) << row.what << "\n" << row.run.err;
    EXPECT_FALSE(Contains(row.run.out, " files: ")) << row.what << "\n" << row.run.out;
  }
}

// A folder whose reading breaks off part way is named with the reason after the files met
// before the break, and fails the run.
TEST_F(HostCheckTest, NamesAFolderReadOnlyInPart) {
  TempDir folder;
  for (const char* name : {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga"}) {
    folder.Write(name, SoundTga());
  }
  // The entries "." and ".." and two files are read before the failure.
  const Outcome run = Check({"-j", "1", folder.Path().string()},
                            {"LD_PRELOAD=" ZDA_READDIR_FAULT_FILE, "ZDA_READDIR_FAIL_AFTER=4",
                             "ASAN_OPTIONS=verify_asan_link_order=0"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::vector<std::string> lines = FileLines(run.out);
  ASSERT_FALSE(lines.empty()) << run.out << run.err;
  EXPECT_EQ(lines.back(), "fail " + folder.Path().string() +
                              ": folder-not-read: the folder could be read only in part: "
                              "Input/output error");
  EXPECT_LT(lines.size(), 6u) << run.out;
}

// -o never names a file the check reads: a file of a folder, the list, or the file behind
// standard input. Such a run and a run that cannot start both leave the file of -o as it was.
TEST_F(HostCheckTest, KeepsEveryFileItReadsAndTheLastReport) {
  TempDir images;
  const std::string image = images.Write("a.tga", SoundTga());
  const std::string list = dir_.Write("files.txt", Text(sound_ + "\n"));
  const std::string report = dir_.Write("report.txt", Text("the last report\n"));
  struct Row {
    const char* what;
    Outcome run;
    std::string kept;
  };
  const Row rows[] = {
      {"a file of the walk", Check({images.Path().string(), "-o", image}), image},
      {"the list", Check({"--files-from", list, "-o", list}), list},
      {"the list on stdin", CheckFromStdin(list, {"--files-from", "-", "-o", list}), list},
      {"a list that is missing",
       Check({"--files-from", (dir_.Path() / "none.txt").string(), "-o", report}), report},
      {"no worker starts",
       RunProgram(ZDA_DUMP_FILE,
                  {"--check", "--plugin", ZDA_FAULT_PLUGIN_FILE, sound_, "-o", report},
                  {"ZDA_FAULT_REAL_PLUGIN=" ZDA_PLUGIN_FILE, "ZDA_FAULT_WORKERS=die"}),
       report},
  };
  const Bytes before[] = {SoundTga(), Text(sound_ + "\n"), Text(sound_ + "\n"),
                          Text("the last report\n"), Text("the last report\n")};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(row.run.status, 2) << row.what << "\n" << row.run.out << row.run.err;
    EXPECT_EQ(FileBytes(row.kept), before[i]) << row.what;
  }
  // Nothing was left beside the kept files: only what the fixtures wrote.
  EXPECT_EQ(std::distance(fs::directory_iterator(images.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 7);
}

// Files of different sizes and verdicts, checked by several workers, come out in the list's
// order, the same as one worker writes them.
TEST_F(HostCheckTest, WritesTheListsOrderWhateverTheWorkers) {
  std::string list;
  for (int i = 0; i < 60; ++i) {
    TgaHeaderFields header = TrueColorHeader(static_cast<std::uint16_t>(1 + i * 7), 40, 24);
    if (i % 7 == 3) header.imageType = 7;
    TgaBuilder tga(header);
    tga.Append(UncompressedPixels(header));
    if (i % 5 != 0) tga.AppendFooter(0, 0);
    Bytes bytes = tga.bytes();
    if (i % 11 == 4) bytes.resize(bytes.size() / 2);
    list += dir_.Write("many/" + std::to_string(i) + ".tga", bytes) + "\n";
  }
  const std::string listFile = dir_.Write("many.txt", Text(list));
  const Outcome one = Check({"-j", "1", "--json", "--files-from", listFile});
  const Outcome three = Check({"-j", "3", "--json", "--files-from", listFile});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(FileLines(three.out), FileLines(one.out));
  const std::vector<Json> lines = JsonLines(one.out);
  ASSERT_EQ(lines.size(), 61u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i]["position"], i);
  const Json& summary = lines.back()["summary"];
  EXPECT_EQ(summary["files"], 60);
  EXPECT_EQ(summary["ok"].get<int>() + summary["warn"].get<int>() + summary["fail"].get<int>(), 60);
  EXPECT_EQ(summary["notRecognised"], 0);
}

// The shards of a list together hold every line of the whole list's run, each once; sorted by
// position they are that run's lines.
TEST_F(HostCheckTest, ShardsSplitTheListByPosition) {
  std::string list;
  for (int i = 0; i < 10; ++i) {
    list +=
        dir_.Write("s/" + std::to_string(i) + ".tga", i % 3 == 0 ? OddTga() : SoundTga()) + "\n";
  }
  const std::string listFile = dir_.Write("shards.txt", Text(list));
  const std::vector<std::string> whole = FileLines(Check({"--json", "--files-from", listFile}).out);
  std::vector<std::pair<std::uint64_t, std::string>> merged;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    const Outcome run = Check({"--json", "--shard", shard, "--files-from", listFile});
    for (const std::string& line : FileLines(run.out)) {
      const std::uint64_t position = Json::parse(line)["position"];
      EXPECT_EQ(position % 3, static_cast<std::uint64_t>(shard[0] - '1')) << shard;
      merged.emplace_back(position, line);
    }
  }
  std::sort(merged.begin(), merged.end());
  std::vector<std::string> lines;
  for (const auto& [position, line] : merged) lines.push_back(line);
  EXPECT_EQ(lines, whole);
}

// A worker that dies or hangs costs only its file: that file fails with the reason, a new worker
// takes the others, and the order stays.
TEST_F(HostCheckTest, IsolatesAFileThatCrashesOrHangsTheAnalysis) {
  const std::string crash = dir_.Write("crash.tga", SoundTga());
  const std::string hang = dir_.Write("hang.tga", SoundTga());
  const Outcome run =
      RunProgram(ZDA_DUMP_FILE,
                 {"--check", "--plugin", ZDA_FAULT_PLUGIN_FILE, "-j", "2", "--timeout", "2", sound_,
                  crash, odd_, hang, raster_, crash, sound_},
                 // A sanitizer build would turn the crash into its report and an exit status.
                 {"ZDA_FAULT_REAL_PLUGIN=" ZDA_PLUGIN_FILE, "ASAN_OPTIONS=handle_segv=0"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out << run.err;
  EXPECT_EQ(lines[0], "ok   " + sound_);
  EXPECT_EQ(lines[1], "fail " + crash +
                          ": analysis-crashed: the process analysing the file ended without an "
                          "answer: signal 11 (SIGSEGV)");
  EXPECT_TRUE(lines[2].starts_with("warn " + odd_)) << lines[2];
  EXPECT_EQ(lines[3], "fail " + hang +
                          ": analysis-timed-out: the analysis took longer than 2 s and was "
                          "stopped (--timeout)");
  EXPECT_EQ(lines[4], "ok   " + raster_);
  EXPECT_EQ(lines[5], lines[1]);
  EXPECT_EQ(lines[6], lines[0]);
  EXPECT_TRUE(lines[7].starts_with("7 files: 3 ok, 1 warn, 3 fail in ")) << lines[7];
}

TEST_F(HostCheckTest, FailsWithTwoWhenNoWorkerCanStart) {
  // The plug-in loads in zda-dump, but every worker dies as it sets the language.
  const Outcome run =
      RunProgram(ZDA_DUMP_FILE, {"--check", "--plugin", ZDA_FAULT_PLUGIN_FILE, sound_, odd_},
                 {"ZDA_FAULT_REAL_PLUGIN=" ZDA_PLUGIN_FILE, "ZDA_FAULT_WORKERS=die"});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Contains(run.err,
                       "zda-dump: the check workers cannot start: a worker ended before "
                       "it was ready (signal 6 (SIGABRT))"))
      << run.err;
}

// The tasks (processes and threads) of a user, which a limit on processes counts.
unsigned TasksOf(uid_t user) {
  unsigned tasks = 0;
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    struct stat status {};
    if (::stat(process.path().c_str(), &status) != 0 || status.st_uid != user) continue;
    for (auto task = fs::directory_iterator(process.path() / "task", error);
         task != fs::directory_iterator(); task.increment(error)) {
      ++tasks;
    }
  }
  return tasks;
}

// Under a limit on processes with room for two workers, -j 4 goes on with the two that start
// and says so once, as xargs -P does.
TEST_F(HostCheckTest, GoesOnWithTheWorkersThatStart) {
  if (::getuid() != 0 || !fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/prlimit")) {
    GTEST_SKIP() << "needs root, setpriv and prlimit to run zda-dump as another user";
  }
  // The 32-bit build's programs may run under qemu-user, whose own threads count against the
  // limit on processes, so the room for two workers cannot be measured there.
  if (sizeof(void*) < 8) GTEST_SKIP() << "a limit on processes counts qemu-user's threads too";
  constexpr uid_t NOBODY = 65534;
  const unsigned room = TasksOf(NOBODY) + 3;  // zda-dump and two workers
  const Outcome run =
      RunProgram("/usr/bin/setpriv",
                 {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/prlimit",
                  "--nproc=" + std::to_string(room), ZDA_DUMP_FILE, "--check", "--lang", "en", "-j",
                  "4", sound_, odd_, short_, raster_, text_},
                 // LeakSanitizer's thread could not start under the limit either.
                 {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(FileLines(run.out).size(), 5u) << run.out;
  EXPECT_TRUE(Contains(run.err, "the check goes on with 2 of 4 workers")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// On a terminal, a long run shows how far it got on stderr, and clears it before it ends.
TEST_F(HostCheckTest, ShowsProgressOnATerminalDuringALongRun) {
  const std::string hang = dir_.Write("hang.tga", SoundTga());
  const std::string out = RunOnTerminal(ZDA_DUMP_FILE,
                                        {"--check", "--color", "never", "--plugin",
                                         ZDA_FAULT_PLUGIN_FILE, "--timeout", "3", sound_, hang},
                                        {"ZDA_FAULT_REAL_PLUGIN=" ZDA_PLUGIN_FILE});
  EXPECT_TRUE(Contains(out, "\r1 file checked: 1 ok, 0 warn, 0 fail; ")) << out;
  // Cleared with blanks before the next line, which starts at the left.
  EXPECT_TRUE(Contains(out, "      \rfail " + hang)) << out;
}

}  // namespace
}  // namespace zda::test
