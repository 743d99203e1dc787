#include "bench_files.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/tga_builder.h"

namespace zda::bench {

using zda::test::Bytes;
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
    while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) {
      ++raw;
    }
    zda::test::PutRawPacket(out, static_cast<unsigned>(raw), pixels(x, raw));
    x += raw;
  }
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
    value[0] = static_cast<std::uint8_t>(i * 31);
    zda::test::PutRunPacket(bytes, 1, value);
  }
  return bytes;
}

Bytes PhotoTga(std::uint16_t side) {
  const int sideInt = side;
  Bytes bytes;
  zda::test::PutTgaHeader(bytes, zda::test::RleTrueColorHeader(side, side, 24));
  std::uint32_t noise = 0x12345678;
  const auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
  };
  std::vector<std::uint8_t> row(std::size_t{side} * 3);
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
          channel = channel / 16 * 16;  // banding: long equal stretches
        } else if (flat) {
          channel = channel / 32 * 32;
        } else {
          channel += static_cast<int>(next() % 9) - 4;
        }
        channel = std::clamp(channel, 0, 255);
      }
      for (std::size_t c = 0; c < 3; ++c) {
        row[static_cast<std::size_t>(x) * 3 + c] = static_cast<std::uint8_t>(value[c]);
      }
    }
    EncodeRow(bytes, row, 3);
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
  std::filesystem::resize_file(path, bytes.size() + std::uintmax_t{side} * side * 4);
}

}  // namespace zda::bench
