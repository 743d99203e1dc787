/*
 * Generates image files for benchmarks, as byte buffers or straight onto disk. A TGA is built
 * front to back: header, pixels, then trailing structures, since the footer holds offsets known
 * only once those structures have been appended. Small files take their dimensions, format and
 * pixels from one Noise that is seeded with the file's index and passed along by reference, so
 * adding, removing or reordering draws changes the files. EncodeRow turns finished rows into
 * packets for both the small run-length files and the photo.
 */
#include "bench_files.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/sun_raster_builder.h"
#include "support/tga_builder.h"

namespace zda::bench {

using zda::test::Bytes;
using zda::test::TgaBuilder;
using zda::test::TgaHeaderFields;

namespace {

// Run packets for two or more equal pixels, raw packets otherwise, never across a row.
void EncodeRow(Bytes& out, const std::vector<std::uint8_t>& row, std::size_t pixelBytes) {
  const std::size_t width = row.size() / pixelBytes;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::equal(row.begin() + static_cast<std::ptrdiff_t>(a * pixelBytes),
                      row.begin() + static_cast<std::ptrdiff_t>((a + 1) * pixelBytes),
                      row.begin() + static_cast<std::ptrdiff_t>(b * pixelBytes));
  };
  const auto pixels = [&](std::size_t from, std::size_t count) {
    return Bytes(row.begin() + static_cast<std::ptrdiff_t>(from * pixelBytes),
                 row.begin() + static_cast<std::ptrdiff_t>((from + count) * pixelBytes));
  };
  std::size_t x = 0;
  while (x < width) {
    std::size_t run = 1;
    while (x + run < width && run < 128 && same(x, x + run)) ++run;
    if (run >= 2) {
      zda::test::PutRunPacket(out, static_cast<unsigned>(run), pixels(x, 1));
      x += run;
      continue;
    }
    std::size_t raw = 1;
    // Stops before a pixel that equals its successor, so that pixel can open a run packet. For A A
    // B C C the packets are run 2, raw 1, run 2. The last pixel of a row has no successor and
    // joins the raw packet.
    while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) {
      ++raw;
    }
    zda::test::PutRawPacket(out, static_cast<unsigned>(raw), pixels(x, raw));
    x += raw;
  }
}

// A small xorshift generator: the files must be the same on every machine.
class Noise {
 public:
  // The + 1 gives seed 0 the state 1; xorshift would never leave a state of 0.
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t Below(std::uint32_t limit) { return Next() % limit; }

 private:
  std::uint32_t state_;
};

// A row of pixels with the runs and noise of a texture.
std::vector<std::uint8_t> TextureRow(Noise& noise, std::size_t width, std::size_t pixelBytes) {
  std::vector<std::uint8_t> row(width * pixelBytes);
  std::size_t x = 0;
  while (x < width) {
    // Runs are 1 to 6 pixels long, cut off at the end of the row. Neighbouring runs that happen to
    // draw the same value merge into a longer one.
    const std::size_t run = 1 + noise.Below(6);
    const auto value = static_cast<std::uint8_t>(noise.Next());
    for (std::size_t i = 0; i < run && x < width; ++i, ++x) {
      for (std::size_t c = 0; c < pixelBytes; ++c) {
        row[x * pixelBytes + c] = static_cast<std::uint8_t>(value + c * 40);
      }
    }
  }
  return row;
}

Bytes SmallTga(Noise& noise, std::uint32_t kind) {
  const auto width = static_cast<std::uint16_t>(8 + noise.Below(41));
  const auto height = static_cast<std::uint16_t>(8 + noise.Below(41));
  // The depth and the footer are drawn for every kind, even where a kind overrides them below, so
  // the draws that follow start at the same point in the sequence.
  TgaHeaderFields header = zda::test::TrueColorHeader(width, height, noise.Below(2) ? 24 : 32);
  bool footer = noise.Below(2) == 0;
  bool extension = false;
  if (kind == 3 || kind == 4) header.imageType = 10;
  if (kind == 5) {
    header.imageType = 1;
    header.colorMapType = 1;
    header.colorMapLength = 256;
    header.colorMapEntrySize = 24;
    header.pixelDepth = 8;
  }
  if (kind == 6) {
    header.imageType = 11;
    header.pixelDepth = 8;
  }
  if (kind == 7) footer = extension = true;
  TgaBuilder tga(header);
  // The colour map lies between header and pixels: 256 entries of 24 bits are 768 bytes.
  if (header.colorMapType == 1) tga.AppendFill(768, 0x40);
  const std::size_t pixelBytes = header.pixelDepth / 8u;
  for (std::uint16_t y = 0; y < height; ++y) {
    const std::vector<std::uint8_t> row = TextureRow(noise, width, pixelBytes);
    // Bit 8 of the image type marks run-length data: types 10 and 11 have it, type 1 does not.
    if ((header.imageType & 8) != 0) {
      Bytes encoded;
      EncodeRow(encoded, row, pixelBytes);
      tga.Append(encoded);
    } else {
      tga.Append(Bytes(row.begin(), row.end()));
    }
  }
  std::uint32_t area = 0;
  if (extension) {
    zda::test::TgaExtensionFields fields;
    fields.authorName = "bench";
    fields.softwareId = "make_bench_files";
    // The stamp starts with its width and height bytes, followed by 8 x 8 = 64 pixels in the
    // image's own depth. It goes in before the extension area, which has to record its offset.
    fields.postageStampOffset = tga.Append({8, 8});
    tga.AppendFill(64 * pixelBytes, 0x22);
    area = tga.AppendExtensionArea(fields);
  }
  // An area of 0 tells a reader that there is no extension area; the second 0 says the same of the
  // developer directory.
  if (footer) tga.AppendFooter(area, 0);
  return tga.bytes();
}

Bytes SmallRaster(Noise& noise) {
  zda::test::SunRasterFields fields;
  fields.width = 8 + noise.Below(41);
  fields.height = 8 + noise.Below(41);
  fields.depth = noise.Below(2) ? 8 : 24;
  if (fields.depth == 8) {
    fields.mapType = 1;
    fields.mapLength = 768;
  }
  // Rows are padded to 16 bits: 9 pixels of 8 bits give (72 + 15) / 16 * 2 = 10 bytes.
  const std::uint32_t row = (fields.width * fields.depth + 15) / 16 * 2;
  fields.length = row * fields.height;
  return zda::test::BuildSunRaster(fields, zda::test::RasterOrder::BIG,
                                   fields.mapLength + fields.length);
}

}  // namespace

Bytes OnePixelRunsTga(std::uint16_t side) {
  TgaHeaderFields header = zda::test::RleTrueColorHeader(side, side, 8);
  header.imageType = 11;
  Bytes bytes;
  zda::test::PutTgaHeader(bytes, header);
  const std::size_t pixels = std::size_t{side} * side;
  bytes.reserve(bytes.size() + 2 * pixels);
  Bytes value(1);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Neighbouring values differ by 31 modulo 256, so no two adjacent pixels are equal.
    value[0] = static_cast<std::uint8_t>(i * 31);
    zda::test::PutRunPacket(bytes, 1, value);
  }
  return bytes;
}

// The depth is 24 or 32, because three channels are written into each pixel.
Bytes PhotoTga(std::uint16_t side, std::uint8_t depth) {
  const int sideInt = side;
  Bytes bytes;
  const std::size_t pixelBytes = depth / 8u;
  TgaHeaderFields header = zda::test::RleTrueColorHeader(side, side, depth);
  if (depth == 32) header.imageDescriptor |= 8;
  zda::test::PutTgaHeader(bytes, header);
  std::uint32_t noise = 0x12345678;
  const auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
  };
  // Filled with 255 once; the loops set only the first three bytes of a pixel, so at depth 32 the
  // fourth stays 255 as alpha.
  std::vector<std::uint8_t> row(std::size_t{side} * pixelBytes, 255);
  for (int y = 0; y < sideInt; ++y) {
    const bool sky = y < sideInt / 3;
    for (int x = 0; x < sideInt; ++x) {
      const double shade = std::sin(x * 0.01) * std::cos(y * 0.013);
      int value[3] = {static_cast<int>(120 + 60 * shade), 90 + y * 100 / sideInt,
                      200 - x * 80 / sideInt};
      // Now and then a patch of flat colour: the short runs a real picture has between its
      // raw stretches.
      const bool flat = ((x / 7) * 31 + (y / 5) * 17) % 6 == 0;
      for (int& channel : value) {
        if (sky) {
          // Values from 112 to 127 all become 112, so a slow gradient turns into equal neighbours
          // that EncodeRow can pack as runs.
          channel = channel / 16 * 16;  // banding: long equal stretches
        } else if (flat) {
          channel = channel / 32 * 32;
        } else {
          // Shifts each channel by -4 to 4 independently, which makes equal neighbours rare and
          // yields mostly raw packets.
          channel += static_cast<int>(next() % 9) - 4;
        }
        channel = std::clamp(channel, 0, 255);
      }
      for (std::size_t c = 0; c < 3; ++c) {
        row[static_cast<std::size_t>(x) * pixelBytes + c] = static_cast<std::uint8_t>(value[c]);
      }
    }
    EncodeRow(bytes, row, pixelBytes);
  }
  return bytes;
}

Bytes UncompressedTga(std::uint16_t side) {
  const TgaHeaderFields header = zda::test::TrueColorHeader(side, side, 32);
  zda::test::TgaBuilder tga(header);
  tga.Append(zda::test::UncompressedPixels(header));
  return tga.bytes();
}

Bytes DeveloperDirectoryTga(std::uint32_t entries) {
  zda::test::TgaBuilder tga = zda::test::SmallGreyImage();
  const std::uint32_t field = tga.AppendFill(16, 0xAB);
  // Every entry has tag 7 and refers to the same 16 bytes, so the file grows only by its directory
  // entries. The format counts entries in 16 bits, so 65535 is the most it can hold.
  const std::vector<zda::test::TgaDeveloperEntryFields> list(entries, {7, field, 16});
  const std::uint32_t directory = tga.AppendDeveloperDirectory(list);
  tga.AppendFooter(0, directory);
  return tga.bytes();
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteSparseTga(const std::string& path, std::uint16_t side) {
  Bytes bytes;
  zda::test::PutTgaHeader(bytes, zda::test::TrueColorHeader(side, side, 32));
  WriteFile(path, bytes);
  // Extends the file without writing pixels; the added part reads as zeros. The product is widened
  // first because a side of 32768 already needs 4 GiB, more than a 32-bit int holds.
  std::filesystem::resize_file(path, bytes.size() + std::uintmax_t{side} * side * 4);
}

void WriteSmallFiles(const std::string& directory, std::uint32_t count) {
  for (std::uint32_t index = 0; index < count; ++index) {
    // A fresh generator for each index makes a file's content independent of count and of the
    // files before it.
    Noise noise(index);
    const std::uint32_t kind = noise.Below(10);
    const bool raster = kind == 8 || kind == 9;
    Bytes bytes = raster ? SmallRaster(noise) : SmallTga(noise, kind);
    if (index % 50 == 7) bytes.resize(bytes.size() * 2 / 3);  // cut short: fails
    // Byte 2 is the image type only in a TGA; in a raster it belongs to the magic number, so
    // rasters are left alone.
    if (index % 50 == 31 && !raster) bytes[2] = 7;            // image type 7: warns
    char name[32];
    // Index 1007 becomes 01/01007 plus its extension.
    std::snprintf(name, sizeof name, "%02u/%05u.%s", index / 1000, index, raster ? "ras" : "tga");
    const std::filesystem::path path = std::filesystem::path(directory) / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
  }
}

void WriteLargeRleFiles(const std::string& directory, std::uint8_t depth) {
  std::filesystem::create_directories(directory);
  // Gives 17 sizes, 2048 to 4096 inclusive. The sum is an int, hence the cast back.
  for (std::uint16_t side = 2048; side <= 4096; side = static_cast<std::uint16_t>(side + 128)) {
    WriteFile(
        (std::filesystem::path(directory) / ("photo_" + std::to_string(side) + ".tga")).string(),
        PhotoTga(side, depth));
  }
}

}  // namespace zda::bench
