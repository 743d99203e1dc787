// zda-dump --picture: the decoded picture as PNG, read back pixel for pixel; the part of a file
// that decodes in part; nothing for a file without a picture; never written over the file read.
#include <gtest/gtest.h>

#include <filesystem>

#include "png_reader.h"
#include "support/run_program.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

// Blue, green, red: the order TGA stores a 24-bit pixel in.
const Bytes RED = {0x00, 0x00, 0xFF};
const Bytes GREEN = {0x00, 0xFF, 0x00};
const Bytes BLUE = {0xFF, 0x00, 0x00};

// A 2 x 2 run-length image stored bottom row first: the bottom row red and green, the top row a
// run of blue; cut, the file ends inside the top row's packet.
Bytes TwoRows(bool cut) {
  TgaBuilder tga(RleTrueColorHeader(2, 2, 24));
  Bytes pixels;
  PutRawPacket(pixels, 2, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00});
  PutRunPacket(pixels, 2, BLUE);
  if (cut) pixels.resize(pixels.size() - 2);
  tga.Append(pixels);
  if (!cut) tga.AppendFooter(0, 0);
  return tga.bytes();
}

std::vector<std::uint8_t> Rgba(std::initializer_list<std::uint32_t> pixels) {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t pixel : pixels) {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(pixel >> 24), static_cast<std::uint8_t>(pixel >> 16),
                static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)});
  }
  return out;
}

class HostPictureTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(HostPictureTest, WritesThePictureAsTheScreenShowsIt) {
  const std::string file = dir_.Write("two-rows.tga", TwoRows(false));
  const std::string png = (dir_.Path() / "two-rows.png").string();
  const Outcome run = RunProgram(ZDA_DUMP_FILE, {"--picture", png, file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::optional<DecodedPng> read = ReadPng(ReadAll(png));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 2);
  EXPECT_EQ(read->height, 2);
  EXPECT_EQ(read->rgba, Rgba({0x0000FFFF, 0x0000FFFF, 0xFF0000FF, 0x00FF00FF}));

  // The same bytes on stdout, and no file left beside the target.
  const Outcome piped = RunProgram(ZDA_DUMP_FILE, {"--picture", "-", file});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadAll(png));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST_F(HostPictureTest, AFileCutShortGivesItsPartAndFails) {
  const std::string file = dir_.Write("cut.tga", TwoRows(true));
  const Outcome run = RunProgram(ZDA_DUMP_FILE, {"--lang", "en", "--picture", "-", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("note: 2 of 4 pixels decoded"), std::string::npos) << run.err;
  const std::optional<DecodedPng> read = ReadPng(run.out);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rgba, Rgba({0, 0, 0xFF0000FF, 0x00FF00FF}));
}

TEST_F(HostPictureTest, WritesNothingWithoutAPictureNorOverTheFileRead) {
  const std::string notes = dir_.Write("notes.txt", {'n', 'o', 't', 'e', 's'});
  const std::string png = (dir_.Path() / "notes.png").string();
  const Outcome none = RunProgram(ZDA_DUMP_FILE, {"--lang", "en", "--picture", png, notes});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no picture"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(png));

  const Bytes image = TwoRows(false);
  const std::string file = dir_.Write("image.tga", image);
  const Outcome over = RunProgram(ZDA_DUMP_FILE, {"--picture", file, file});
  EXPECT_EQ(over.status, 2);
  EXPECT_NE(over.err.find("--picture"), std::string::npos) << over.err;
  EXPECT_EQ(ReadAll(file), std::string(image.begin(), image.end()));
}

}  // namespace
}  // namespace zda::test
