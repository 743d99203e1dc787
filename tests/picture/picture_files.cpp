/*
 * Builds whole TGA and Sun raster files in memory from a short description of each. Pixel values
 * come from a fixed arithmetic pattern with no random or stored state, so the same description
 * always gives the same bytes. For a TGA file the raw pixels are made first, then copied or packed
 * behind the header and map. For a Sun file the map and image come first, because the header
 * states their sizes. The set at the end runs both builders over many field combinations and pairs
 * each result with a name.
 */
#include "picture_files.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace zda::picture::testing {

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

// The shift picks which byte goes out first: 0, 8, 16, 24 for little-endian and 24, 16, 8, 0 for
// big-endian. TGA fields use the former, while Sun headers are written in either order.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v, bool littleEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = littleEndian ? 8 * i : 8 * (3 - i);
    out.push_back(static_cast<std::uint8_t>(v >> shift & 0xFF));
  }
}

// A value that repeats in short runs: pixel pairs share one, and every third row repeats the one
// above, so that both run and raw packets come out of the encoders.
[[nodiscard]] std::uint32_t Pattern(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  // Unsigned arithmetic wraps, which the mixing relies on. In a row 7 wide, x / 2 gives 0, 0, 1,
  // 1, 2, 2, 3, so the last pixel has no partner.
  std::uint32_t v = (x / 2 + (y / 3) * 7 + salt) * 2654435761u;
  v ^= v >> 15;
  return v * 2246822519u ^ (v >> 13);
}

// Rounds up to whole bytes: 15 and 16 bits take 2, 24 bits 3 and 32 bits 4.
[[nodiscard]] unsigned BytesOf(unsigned depth) {
  return depth == 15 ? 2 : (depth + 7) / 8;
}

// Masking with 7 drops bit 3, which marks run-length coding, so types 1 and 9 both count as
// mapped.
[[nodiscard]] bool Mapped(const TgaFile& f) {
  return (f.type & 7) == 1;
}

void PutPixel(std::vector<std::uint8_t>& out, const TgaFile& f, std::uint32_t v) {
  if (Mapped(f)) {
    // Indices count from firstEntry, so a first entry of 3 with 11 entries gives 3 to 13.
    // mapLength must not be 0 here, or the remainder divides by zero.
    const unsigned index = f.firstEntry + v % f.mapLength;
    if (f.depth == 8) {
      out.push_back(static_cast<std::uint8_t>(index));
    } else {
      Put16(out, index);
    }
    return;
  }
  const unsigned n = BytesOf(f.depth);
  for (unsigned i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  if (f.depth == 32) {
    // Alpha values of all kinds: clear, opaque and between.
    static constexpr std::uint8_t kAlphas[] = {0, 255, 128, 255, 7};
    // The alpha replaces the top byte already written. It depends on v alone, so equal pattern
    // values still give equal pixels and runs survive.
    out.back() = kAlphas[v % 5];
  }
}

// Works in pixels of bpp bytes, not in single bytes, and appends to out. A packet holds at most
// 128 pixels because its length minus one has seven bits; the top bit tells a run from raw pixels.
// A run of 3 therefore has the header 0x82.
void EncodeTgaRle(std::vector<std::uint8_t>& out, const std::uint8_t* pixels, std::size_t count,
                  unsigned bpp) {
  std::size_t i = 0;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(pixels + a * bpp, pixels + b * bpp, bpp) == 0;
  };
  while (i < count) {
    std::size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), pixels + i * bpp, pixels + (i + 1) * bpp);
      i += run;
      continue;
    }
    std::size_t raw = 1;
    // The raw packet stops before a pixel that equals its successor, leaving that pair to a run
    // packet. For A B B this writes 0x00 A, then 0x81 B.
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
      ++raw;
    }
    out.push_back(static_cast<std::uint8_t>(raw - 1));
    out.insert(out.end(), pixels + i * bpp, pixels + (i + raw) * bpp);
    i += raw;
  }
}

// 0x80 is the escape byte, so it can never be written plainly: a single one becomes 80 00, and two
// become 80 01 80. Other values are escaped from three in a row, since a pair costs two bytes as
// it stands and three when escaped. The limit of 256 keeps run - 1 within one byte.
void EncodeSunRle(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && run < 256 && data[i + run] == data[i]) ++run;
    if (run >= 3 || data[i] == 0x80) {
      if (run == 1) {
        out.push_back(0x80);
        out.push_back(0x00);
      } else {
        out.push_back(0x80);
        out.push_back(static_cast<std::uint8_t>(run - 1));
        out.push_back(data[i]);
      }
      i += run;
      continue;
    }
    out.push_back(data[i]);
    ++i;
  }
}

}  // namespace

// The salt leaves out the run-length bit, so a type 2 and a type 10 file with otherwise equal
// fields hold the same pixels. The descriptor plays no part either: its origin bits change where
// pixels are shown, not the bytes stored.
std::vector<std::uint8_t> TgaPixels(const TgaFile& f) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = 0; x < f.width; ++x) PutPixel(pixels, f, Pattern(x, y, f.type & 7u));
  }
  return pixels;
}

std::vector<std::uint8_t> MakeTga(const TgaFile& f) {
  std::vector<std::uint8_t> out;
  const bool mapped = Mapped(f);
  out.push_back(f.idLength);
  out.push_back(mapped ? 1 : 0);
  out.push_back(f.type);
  // The three map fields stay zero in a file without a map, whatever the description holds.
  Put16(out, mapped ? f.firstEntry : 0);
  Put16(out, mapped ? f.mapLength : 0);
  out.push_back(mapped ? f.entrySize : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, f.width);
  Put16(out, f.height);
  out.push_back(f.depth);
  out.push_back(f.descriptor);
  for (unsigned i = 0; i < f.idLength; ++i) out.push_back(static_cast<std::uint8_t>('a' + i % 26));
  if (mapped) {
    const unsigned entryBytes = BytesOf(f.entrySize);
    for (unsigned i = 0; i < f.mapLength; ++i) {
      // These arguments reduce to 8 * i + 99 inside the pattern, so each entry starts from its own
      // value.
      const std::uint32_t v = Pattern(i * 2, i * 3, 99);
      for (unsigned b = 0; b < entryBytes; ++b)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
      // Every third entry is opaque; the others keep the low byte of i * 40, so entry 1 gets 40
      // and entry 7 gets 280 - 256 = 24.
      if (f.entrySize == 32) out.back() = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 40);
    }
  }
  const std::vector<std::uint8_t> pixels = TgaPixels(f);
  const unsigned bpp = mapped ? f.depth / 8u : BytesOf(f.depth);
  if ((f.type & 8) == 0) {
    out.insert(out.end(), pixels.begin(), pixels.end());
  } else if (f.packetsCrossRows) {
    // One call over all pixels allows a packet to continue past a row's end. The calls per row
    // below start afresh each time, so no packet there can cross.
    EncodeTgaRle(out, pixels.data(), pixels.size() / bpp, bpp);
  } else {
    const std::size_t rowBytes = std::size_t{f.width} * bpp;
    for (std::uint32_t y = 0; y < f.height; ++y) {
      EncodeTgaRle(out, pixels.data() + y * rowBytes, f.width, bpp);
    }
  }
  if (f.attributesType >= 0) {
    // The offset must be taken before the area is appended, because the footer points at the
    // area's first byte.
    const std::uint32_t extension = static_cast<std::uint32_t>(out.size());
    std::vector<std::uint8_t> area(495, 0);
    area[0] = 495 & 0xFF;
    area[1] = 495 >> 8;
    area[494] = static_cast<std::uint8_t>(f.attributesType);
    out.insert(out.end(), area.begin(), area.end());
    Put32(out, extension, true);
    Put32(out, 0, true);
    static constexpr char kSignature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating zero, which belongs to the signature: 18 bytes, making a
    // footer of 26 with the two offsets.
    out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
  }
  return out;
}

std::vector<std::uint8_t> MakeSun(const SunFile& f) {
  // Rows are padded to 16 bits. Seven pixels of 24 bits are 168 bits, which become 11 words or 22
  // bytes; the padding byte gets pattern data as well.
  const std::uint32_t rowBytes = (f.width * f.depth + 15) / 16 * 2;
  std::vector<std::uint8_t> data;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t i = 0; i < rowBytes; ++i) {
      // At depth 1 the division depth / 8 gives 0, so the maximum keeps the divisor at 1.
      const std::uint32_t v = Pattern(i / std::max<std::uint32_t>(f.depth / 8, 1), y, f.depth);
      std::uint8_t byte = static_cast<std::uint8_t>(v >> (8 * (i % 3)));
      if (f.depth == 8 && f.equalRgbMap) byte = static_cast<std::uint8_t>(byte % 6);
      // This comes after the reduction to 0 to 5, so a mapped 8-bit picture also holds the index
      // 128.
      if (i % 7 == 3) byte = 0x80;  // the escape byte as a value too
      data.push_back(byte);
    }
  }
  std::vector<std::uint8_t> map;
  if (f.equalRgbMap) {
    const unsigned entries = f.depth == 1 ? 2 : 6;
    // The map is stored plane by plane, not entry by entry. With two entries the planes are 0 50,
    // 20 70 and 40 90.
    for (unsigned plane = 0; plane < 3; ++plane) {
      for (unsigned e = 0; e < entries; ++e)
        map.push_back(static_cast<std::uint8_t>(e * 50 + plane * 20));
    }
    if (f.depth == 8) {
      // Every value of 0x80 must stay inside the map for the comparisons: 6 entries plus the
      // escape's own value, which the map covers by being longer.
      map.clear();
      for (unsigned plane = 0; plane < 3; ++plane) {
        for (unsigned e = 0; e < 256; ++e)
          map.push_back(static_cast<std::uint8_t>(e * (plane + 3)));
      }
    }
  }
  std::vector<std::uint8_t> image;
  if (f.type == 2) {
    EncodeSunRle(image, data);
  } else {
    image = data;
  }
  std::vector<std::uint8_t> out;
  const bool le = f.littleEndian;
  Put32(out, 0x59A66A95u, le);
  Put32(out, f.width, le);
  Put32(out, f.height, le);
  Put32(out, f.depth, le);
  // This is the stored size, so for type 2 it is the length after encoding. The byte order affects
  // only these eight header words, never the map or image.
  Put32(out, static_cast<std::uint32_t>(image.size()), le);
  Put32(out, f.type, le);
  Put32(out, f.equalRgbMap ? 1 : 0, le);
  Put32(out, static_cast<std::uint32_t>(map.size()), le);
  out.insert(out.end(), map.begin(), map.end());
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<NamedFile> GeneratedSet() {
  std::vector<NamedFile> files;
  static constexpr const char* kOrigins[] = {"bl", "br", "tl", "tr"};
  // Takes the description by value, so callers may alter theirs and add it again. The name leaves
  // out firstEntry, the size and the interleave bits; variants in those need the extra suffix to
  // keep names apart.
  const auto addTga = [&](TgaFile f, const std::string& extra) {
    std::string name = "tga-t" + std::to_string(f.type) + "-d" + std::to_string(f.depth);
    if (Mapped(f)) name += "-m" + std::to_string(f.entrySize);
    name += std::string("-") + kOrigins[f.descriptor >> 4 & 3];
    name += "-a" + std::to_string(f.descriptor & 15);
    if (f.attributesType >= 0) name += "-x" + std::to_string(f.attributesType);
    name += extra + ".tga";
    files.push_back({name, MakeTga(f)});
  };
  for (std::uint8_t origin = 0; origin < 4; ++origin) {
    const std::uint8_t originBits = static_cast<std::uint8_t>(origin << 4);
    for (std::uint8_t type : std::initializer_list<std::uint8_t>{1, 9}) {
      for (std::uint8_t depth : std::initializer_list<std::uint8_t>{8, 16}) {
        for (std::uint8_t entry : std::initializer_list<std::uint8_t>{15, 16, 24, 32}) {
          TgaFile f{.type = type, .depth = depth, .entrySize = entry};
          // Indices 3 to 13 fit one byte, while 300 to 310 need both bytes of a 16-bit index.
          f.firstEntry = depth == 8 ? 3 : 300;
          f.mapLength = 11;
          f.descriptor = static_cast<std::uint8_t>(originBits | (entry == 32 ? 8 : entry == 16));
          addTga(f, "");
          if (origin == 2) {
            // A map that starts at entry 0, which every reader indexes alike.
            f.firstEntry = 0;
            addTga(f, "-f0");
          }
        }
      }
    }
    for (std::uint8_t type : std::initializer_list<std::uint8_t>{2, 10}) {
      for (std::uint8_t depth : std::initializer_list<std::uint8_t>{15, 16, 24, 32}) {
        TgaFile f{.type = type, .depth = depth};
        f.descriptor = static_cast<std::uint8_t>(originBits | (depth == 32 ? 8 : 0));
        addTga(f, "");
        // These depths are added again with the other attribute bit count: 1 instead of 0 for 16
        // bits, 0 instead of 8 for 32.
        if (depth == 16 || depth == 32) {
          f.descriptor = static_cast<std::uint8_t>(originBits | (depth == 32 ? 0 : 1));
          addTga(f, "");
        }
      }
    }
    for (std::uint8_t type : std::initializer_list<std::uint8_t>{3, 11}) {
      for (std::uint8_t depth : std::initializer_list<std::uint8_t>{8, 16}) {
        TgaFile f{.type = type, .depth = depth};
        f.descriptor = static_cast<std::uint8_t>(originBits | (depth == 16 ? 8 : 0));
        addTga(f, "");
      }
    }
  }
  for (int attributes : {0, 2, 3, 4}) {
    addTga({.type = 2, .depth = 32, .descriptor = 8, .attributesType = attributes}, "");
    addTga({.type = 2, .depth = 16, .descriptor = 1, .attributesType = attributes}, "");
  }
  for (std::uint8_t interleave : std::initializer_list<std::uint8_t>{1, 2}) {
    // The interleave goes into the top two bits and 0x20 sets the top-left origin, giving 0x60 and
    // 0xA0. Rows are still stored in plain order.
    addTga({.type = 2,
            .depth = 24,
            .descriptor = static_cast<std::uint8_t>(interleave << 6 | 0x20),
            .height = 9},
           "-i" + std::to_string(interleave));
  }
  addTga({.type = 10, .depth = 24, .width = 5, .height = 9, .packetsCrossRows = true}, "-cross");
  addTga({.type = 2, .depth = 24, .width = 3, .height = 4, .idLength = 9}, "-id");

  for (bool le : {false, true}) {
    for (std::uint32_t type : {0u, 1u, 2u, 3u}) {
      for (std::uint32_t depth : {1u, 8u, 24u, 32u}) {
        for (bool map : {false, true}) {
          if (map && depth > 8) continue;
          if (type == 3 && depth < 24) continue;
          // Width 7 leaves padding at depths 1, 8 and 24; width 16 fills its 16-bit words exactly
          // at every depth.
          for (std::uint32_t width : {7u, 16u}) {
            const SunFile f{.type = type,
                            .depth = depth,
                            .equalRgbMap = map,
                            .littleEndian = le,
                            .width = width};
            files.push_back({"sun-t" + std::to_string(type) + "-d" + std::to_string(depth) +
                                 (map ? "-map" : "") + (le ? "-le" : "-be") + "-w" +
                                 std::to_string(width) + ".ras",
                             MakeSun(f)});
          }
        }
      }
    }
  }
  return files;
}

}  // namespace zda::picture::testing
