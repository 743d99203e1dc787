// The run-length walk that works in place in the read-ahead block against the walk that reads
// each packet header and seeks past each packet's data: over random packet streams, with and
// without injected read and seek faults, both end alike in everything the analysis and the
// fault sweeps can see: the code, the bytes walked, what remains, the file position, and the
// number of reads and seeks made.
//
// ZDA_RLE_WALK_CASES sets the number of random streams (200 unless set), for longer runs by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "stream/input_file.h"
#include "support/random.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"
#include "tga/rle_packet_walk.h"

namespace zda::test {
namespace {

constexpr unsigned DEFAULT_CASES = 200;
constexpr std::uint32_t READ_AHEAD = InputFile::READ_AHEAD_SIZE;

enum class Fault { NONE, READ, SEEK };

// One random stream: the bytes before the image data, the packets, and how the walk meets them.
struct WalkCase {
  Bytes file;
  std::uint32_t start = 0;      // where the packets begin
  std::uint32_t remaining = 0;  // the count handed to the walk
  RleImage image{};
  Fault fault = Fault::NONE;
  std::int64_t failReadAt = -1;
  long long failSeekAt = 0;
};

// What a walk leaves behind.
struct WalkEnd {
  int code;
  std::uint32_t remaining;
  std::uint64_t total;
  std::uint64_t rows;
  std::uint32_t packetData;  // after a failure, what the failure's reason reports
  std::int64_t position;
  long long seeks;
  long long reads;
};

bool operator==(const WalkEnd& a, const WalkEnd& b) {
  return a.code == b.code && a.remaining == b.remaining && a.total == b.total && a.rows == b.rows &&
         a.packetData == b.packetData && a.position == b.position && a.seeks == b.seeks &&
         a.reads == b.reads;
}

std::ostream& operator<<(std::ostream& out, const WalkEnd& end) {
  return out << "code " << end.code << ", remaining " << end.remaining << ", total " << end.total
             << ", rows " << end.rows << ", packet data " << end.packetData << ", position "
             << end.position << ", seeks " << end.seeks << ", reads " << end.reads;
}

unsigned CaseCount() {
  const char* named = std::getenv("ZDA_RLE_WALK_CASES");
  const long count = named != nullptr ? std::strtol(named, nullptr, 10) : 0;
  return count > 0 ? static_cast<unsigned>(count) : DEFAULT_CASES;
}

// Packets of one kind in long stretches (where the walk takes its widest steps) or mixed; counts
// of one pixel (the worst case) or any up to 128.
void PutRandomPackets(Bytes& out, Random& random, const RleImage& image,
                      std::uint32_t wantedBytes) {
  const unsigned runShare = random() % 5;  // 0 raw only ... 4 run only, in quarters
  const bool onePixel = random() % 3 == 0;
  while (out.size() < wantedBytes) {
    const unsigned stretch = 1 + random() % 200;
    const bool run = runShare * 64 > random() % 256;
    for (unsigned i = 0; i < stretch && out.size() < wantedBytes; ++i) {
      const unsigned pixels = onePixel ? 1 : 1 + random() % 128;
      const bool kind = random() % 8 == 0 ? !run : run;
      const std::uint32_t data = kind ? image.bytesPerPixel : (pixels * image.bitsPerPixel + 7) / 8;
      Bytes values(data);
      for (std::uint8_t& value : values) value = static_cast<std::uint8_t>(random());
      if (kind) {
        PutRunPacket(out, pixels, values);
      } else {
        PutRawPacket(out, pixels, values);
      }
    }
  }
}

WalkCase RandomCase(unsigned seed) {
  Random random(seed);
  WalkCase walk;
  constexpr std::uint8_t DEPTHS[] = {8, 15, 16, 24, 32, 1, 4, 12};
  // Mostly the depths writers use; now and then one that packs pixels into shared bytes.
  const bool oddDepth = random() % 4 == 0;
  const std::uint8_t depth = DEPTHS[random() % (oddDepth ? 8 : 5)];
  TgaHeaderFields header = RleTrueColorHeader(1, 1, depth);
  walk.image = {(depth + 7u) / 8u, depth == 15 ? 16u : depth, 0, 0};
  // Image data from anywhere, so that packets straddle the block's edge at every offset.
  PutTgaHeader(walk.file, header);
  PutFill(walk.file, random() % 300, 0x55);
  walk.start = static_cast<std::uint32_t>(walk.file.size());
  const bool large = random() % 2 == 0;
  const std::uint32_t streamBytes =
      large ? READ_AHEAD / 2 + random() % (2 * READ_AHEAD) : 1 + random() % 3000;
  PutRandomPackets(walk.file, random, walk.image, walk.start + streamBytes);
  // Rows that end mid-packet: widths of one pixel to many packets; the pixels the packets hold,
  // give or take, so that some images end early, some exactly at the end of the file, and some
  // past it.
  const std::uint64_t approxPixels = streamBytes * 8ull / (walk.image.bitsPerPixel + 4) + 1;
  walk.image.width = random() % 2 == 0 ? 1 + random() % 40 : 1 + random() % 3000;
  const std::uint64_t rows = approxPixels / walk.image.width;
  walk.image.height = 1 + (rows == 0 ? 0 : random() % (rows + rows / 4 + 1));
  // Files that end inside a packet, and remaining counts shorter or longer than the file.
  if (random() % 4 == 0) walk.file.resize(walk.start + random() % (streamBytes + 1));
  const auto fileRest = static_cast<std::uint32_t>(walk.file.size() - walk.start);
  switch (random() % 6) {
    case 0:
      walk.remaining = random() % (fileRest + 1);
      break;
    case 1:
      walk.remaining = fileRest + random() % 1000;
      break;
    default:
      walk.remaining = fileRest;
  }
  walk.fault = static_cast<Fault>(random() % 3);
  if (walk.fault == Fault::READ) {
    walk.failReadAt = walk.start + random() % (fileRest + 1);
  } else if (walk.fault == Fault::SEEK) {
    // The walk's seeks, one a packet, counted from 1 after the seek to the start.
    walk.failSeekAt = 2 + random() % (streamBytes / 2 + 2);
  }
  return walk;
}

template <typename Walker>
WalkEnd RunWalk(const std::string& path, const WalkCase& walk, Walker walker) {
  platform::seam::ResetFaults();
  InputFile file;
  EXPECT_TRUE(file.Open(path.c_str()));
  platform::seam::Counters().failReadAt = walk.failReadAt;
  platform::seam::Counters().failSeekAt = walk.failSeekAt;
  EXPECT_EQ(file.Seek(walk.start, platform::SEEK_FROM_START), walk.start);
  WalkEnd end{};
  end.remaining = walk.remaining;
  const RleWalkEnd walked = walker(file, walk.image, &end.remaining);
  end.code = walked.code;
  end.total = walked.total;
  end.rows = walked.rows;
  end.packetData = walked.code == PLUGIN_OK ? 0 : walked.packetData;
  end.position = file.Tell();
  end.seeks = platform::seam::Counters().seekCount;
  end.reads = platform::seam::Counters().readCount;
  platform::seam::ResetFaults();
  return end;
}

TEST(TgaRleWalkTest, InPlaceWalkEndsAsTheWalkPacketByPacket) {
  TempDir dir;
  const unsigned cases = CaseCount();
  int outcomes[3][2] = {};  // fault kind x (failed, complete)
  for (unsigned seed = 1; seed <= cases; ++seed) {
    const WalkCase walk = RandomCase(seed);
    const std::string path = dir.Write("walk.tga", walk.file);
    const WalkEnd reference = RunWalk(path, walk, WalkRlePacketsOneByOne);
    const WalkEnd inPlace = RunWalk(path, walk, WalkRlePackets);
    ASSERT_EQ(inPlace, reference) << "seed " << seed << ": " << walk.image.bitsPerPixel << " bits, "
                                  << walk.image.width << " x " << walk.image.height << ", "
                                  << walk.file.size() - walk.start << " bytes of packets";
    ++outcomes[static_cast<int>(walk.fault)][reference.code == PLUGIN_OK ? 1 : 0];
  }
  if (cases >= DEFAULT_CASES) {
    // The streams reach every end: complete images and failures, with and without faults.
    for (const auto& outcome : outcomes) {
      EXPECT_GT(outcome[0], 0);
      EXPECT_GT(outcome[1], 0);
    }
  }
}

// Each kind of end, on purpose: a complete image, a file that ends at a packet header (14), a
// packet longer than what remains (6), a read error at a header (3), a failed seek (5), nothing
// remaining (14); the packets long enough to be walked in place first.
TEST(TgaRleWalkTest, EveryEndAfterAStretchWalkedInPlace) {
  struct EndCase {
    const char* what;
    std::uint32_t cut;           // bytes of packets kept, 0 for all
    std::int64_t remainingLess;  // subtracted from the count handed over
    std::int64_t failReadAt;     // relative to the start, -1 none
    long long failSeekAt;        // 0 none
    std::uint64_t height;
    int code;
  };
  // 24-bit one-pixel run packets, 4 bytes each, 40000 of them over 160000 bytes; width 100.
  constexpr std::uint32_t PACKETS = 40000;
  const EndCase cases[] = {
      {"complete", 0, 0, -1, 0, PACKETS / 100, PLUGIN_OK},
      {"complete early", 0, 0, -1, 0, PACKETS / 200, PLUGIN_OK},
      {"file ends at a header", 0, -10, -1, 0, PACKETS / 100 + 10, PLUGIN_ERR_IMAGE_DATA},
      // At each of the four packets of a chunk of 16 bytes.
      {"nothing remains after a packet", 0, 0, -1, 0, PACKETS / 100 + 10, PLUGIN_ERR_IMAGE_DATA},
      {"nothing remains after a packet", 0, 4, -1, 0, PACKETS / 100 + 10, PLUGIN_ERR_IMAGE_DATA},
      {"nothing remains after a packet", 0, 8, -1, 0, PACKETS / 100 + 10, PLUGIN_ERR_IMAGE_DATA},
      {"nothing remains after a packet", 0, 12, -1, 0, PACKETS / 100 + 10, PLUGIN_ERR_IMAGE_DATA},
      {"file ends inside a packet", 4 * PACKETS - 2, 0, -1, 0, PACKETS / 100, PLUGIN_ERR_FORMAT},
      {"read error at a header", 0, 0, 4 * 30000, 0, PACKETS / 100, PLUGIN_ERR_STREAM},
      {"seek fails", 0, 0, -1, 30001, PACKETS / 100, PLUGIN_ERR_FILE_READ},
      {"nothing remains", 0, 4 * PACKETS, -1, 0, PACKETS / 100, PLUGIN_ERR_IMAGE_DATA},
  };
  TempDir dir;
  for (const EndCase& end : cases) {
    SCOPED_TRACE(end.what);
    WalkCase walk;
    PutTgaHeader(walk.file, RleTrueColorHeader(100, 1, 24));
    walk.start = static_cast<std::uint32_t>(walk.file.size());
    for (std::uint32_t i = 0; i < PACKETS; ++i) PutRunPacket(walk.file, 1, {1, 2, 3});
    if (end.cut != 0) walk.file.resize(walk.start + end.cut);
    walk.remaining = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(walk.file.size() - walk.start) - end.remainingLess);
    walk.image = {3, 24, 100, end.height};
    walk.failReadAt = end.failReadAt < 0 ? -1 : walk.start + end.failReadAt;
    walk.failSeekAt = end.failSeekAt;
    const std::string path = dir.Write("end.tga", walk.file);
    const WalkEnd reference = RunWalk(path, walk, WalkRlePacketsOneByOne);
    EXPECT_EQ(reference.code, end.code);
    EXPECT_EQ(RunWalk(path, walk, WalkRlePackets), reference);
  }
}

}  // namespace
}  // namespace zda::test
