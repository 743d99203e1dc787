// A mutator that knows the two formats, for the analysis target. Half of the time it reads the
// input as a Sun raster (by its magic number, in either byte order) or as a TGA file and sets one
// field to a value that decides a branch of the analysers: 0, 1, the limits of the field, the
// file size, the offset of another structure, the end of a neighbour, or one of these plus or
// minus one. It may also end a TGA file in a footer whose offsets point at such places. The rest
// of the time the bytes are left to libFuzzer's own mutations (and the dictionary). Every result
// is still one input of at most maxSize bytes, which is all the analysis target asks of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::size_t TGA_HEADER = 18;
constexpr std::size_t TGA_FOOTER = 26;
constexpr char TGA_SIGNATURE[] = "TRUEVISION-XFILE.";  // with its NUL: 18 bytes
constexpr std::size_t TGA_EXTENSION = 495;
constexpr std::size_t TGA_DEVELOPER_ENTRY = 10;
constexpr std::size_t TGA_COLOR_CORRECTION = 2048;
constexpr std::size_t SUN_HEADER = 32;
constexpr std::uint32_t SUN_MAGIC = 0x59A66A95;

// One field of the file: where it is, how wide, and in which byte order.
struct Field {
  std::size_t at;
  unsigned width;  // 1, 2 or 4 bytes
  bool bigEndian;
};

std::uint32_t Get(const std::uint8_t* data, const Field& field) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < field.width; ++i) {
    const unsigned shift = 8 * (field.bigEndian ? field.width - 1 - i : i);
    value |= static_cast<std::uint32_t>(data[field.at + i]) << shift;
  }
  return value;
}

void Set(std::uint8_t* data, const Field& field, std::uint32_t value) {
  for (unsigned i = 0; i < field.width; ++i) {
    const unsigned shift = 8 * (field.bigEndian ? field.width - 1 - i : i);
    data[field.at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

std::uint32_t GetLE(const std::uint8_t* data, std::size_t at, unsigned width) {
  return Get(data, Field{at, width, false});
}

// What one reading of the input found: the fields worth setting and the places in the file that
// decide branches (structure offsets and ends). One layout serves every call, emptied first: a
// directory of hundreds of entries then costs no allocation once the vectors have grown.
struct Layout {
  std::vector<Field> fields;
  std::vector<std::uint32_t> places;

  void Clear() {
    fields.clear();
    places.clear();
  }
};

void AddPlace(Layout& layout, std::uint64_t place) {
  if (place <= 0xFFFFFFFFu) layout.places.push_back(static_cast<std::uint32_t>(place));
}

bool HasTgaFooter(const std::uint8_t* data, std::size_t size) {
  return size >= TGA_FOOTER && std::memcmp(data + size - TGA_FOOTER + 8, TGA_SIGNATURE, 11) == 0;
}

// The TGA image data starts after the header, the identification field and the colour map.
std::uint64_t TgaImageDataStart(const std::uint8_t* data) {
  const std::uint64_t mapBytes =
      data[1] == 0 ? 0 : (GetLE(data, 5, 2) * std::uint64_t{data[7]} + 7) / 8;
  return TGA_HEADER + data[0] + mapBytes;
}

void ReadDeveloperDirectory(const std::uint8_t* data, std::size_t size, std::uint32_t directory,
                            Layout& layout) {
  // Bounds as need <= size - offset, with size checked first: a footer may start at byte 0 or 1.
  if (directory == 0 || size < 2 || directory > size - 2) return;
  layout.fields.push_back({directory, 2, false});
  const std::uint32_t count = GetLE(data, directory, 2);
  std::size_t at = directory + 2;
  for (std::uint32_t i = 0; i < count && TGA_DEVELOPER_ENTRY <= size - at; ++i) {
    layout.fields.push_back({at, 2, false});
    layout.fields.push_back({at + 2, 4, false});
    layout.fields.push_back({at + 6, 4, false});
    const std::uint32_t offset = GetLE(data, at + 2, 4);
    AddPlace(layout, offset);
    AddPlace(layout, std::uint64_t{offset} + GetLE(data, at + 6, 4));
    at += TGA_DEVELOPER_ENTRY;
  }
  AddPlace(layout, at);  // the directory's end
}

void ReadExtensionArea(const std::uint8_t* data, std::size_t size, std::uint32_t area,
                       Layout& layout) {
  if (area == 0 || TGA_EXTENSION > size || area > size - TGA_EXTENSION) return;
  AddPlace(layout, std::uint64_t{area} + TGA_EXTENSION);
  layout.fields.push_back({area, 2, false});  // its size field
  // Date and time, job time and software version: numbers the texts are formatted from.
  for (std::size_t at = 367; at < 379; at += 2) layout.fields.push_back({area + at, 2, false});
  for (std::size_t at = 420; at < 426; at += 2) layout.fields.push_back({area + at, 2, false});
  layout.fields.push_back({area + 467, 2, false});
  layout.fields.push_back({area + 469, 1, false});
  for (std::size_t at = 474; at < 482; at += 2) layout.fields.push_back({area + at, 2, false});
  // Colour correction, postage stamp and scan line offsets, and the attributes type.
  for (std::size_t at = 482; at < 494; at += 4) {
    layout.fields.push_back({area + at, 4, false});
    const std::uint32_t table = GetLE(data, area + at, 4);
    AddPlace(layout, table);
    if (at == 482) AddPlace(layout, std::uint64_t{table} + TGA_COLOR_CORRECTION);
  }
  layout.fields.push_back({area + 494, 1, false});
}

void ReadTga(const std::uint8_t* data, std::size_t size, Layout& layout) {
  if (size < TGA_HEADER) return;
  static constexpr Field HEADER[] = {{0, 1, false},  {1, 1, false},  {2, 1, false},
                                     {3, 2, false},  {5, 2, false},  {7, 1, false},
                                     {8, 2, false},  {10, 2, false}, {12, 2, false},
                                     {14, 2, false}, {16, 1, false}, {17, 1, false}};
  layout.fields.assign(std::begin(HEADER), std::end(HEADER));
  const std::uint64_t imageData = TgaImageDataStart(data);
  AddPlace(layout, TGA_HEADER + data[0]);
  AddPlace(layout, imageData);
  // Where uncompressed pixels would end.
  const std::uint64_t pixelBytes = (std::uint64_t{data[16]} + 7) / 8;
  AddPlace(layout, imageData + GetLE(data, 12, 2) * std::uint64_t{GetLE(data, 14, 2)} * pixelBytes);
  if (!HasTgaFooter(data, size)) return;
  const std::size_t footer = size - TGA_FOOTER;
  AddPlace(layout, footer);
  layout.fields.push_back({footer, 4, false});
  layout.fields.push_back({footer + 4, 4, false});
  const std::uint32_t area = GetLE(data, footer, 4);
  const std::uint32_t directory = GetLE(data, footer + 4, 4);
  AddPlace(layout, area);
  AddPlace(layout, directory);
  ReadDeveloperDirectory(data, footer, directory, layout);
  ReadExtensionArea(data, footer, area, layout);
}

// The magic number decides the byte order of all eight header words.
void ReadSunRaster(const std::uint8_t* data, std::size_t size, Layout& layout) {
  if (size < SUN_HEADER) return;
  const bool big = Get(data, Field{0, 4, true}) == SUN_MAGIC;
  if (!big && Get(data, Field{0, 4, false}) != SUN_MAGIC) return;
  for (std::size_t at = 4; at < SUN_HEADER; at += 4) layout.fields.push_back({at, 4, big});
  const std::uint32_t mapLength = Get(data, Field{28, 4, big});
  const std::uint64_t imageData = SUN_HEADER + std::uint64_t{mapLength};
  AddPlace(layout, imageData);
  AddPlace(layout, size - SUN_HEADER);
  AddPlace(layout, mapLength / 3 * 3);
  // The bytes of whole rows: width times depth rounded up to 16 bits, times height.
  const std::uint64_t row =
      (std::uint64_t{Get(data, Field{4, 4, big})} * Get(data, Field{12, 4, big}) + 15) / 16 * 2;
  AddPlace(layout, row * Get(data, Field{8, 4, big}));
  if (mapLength > 0 && imageData <= size) layout.fields.push_back({SUN_HEADER, 1, big});
}

class Mutator {
 public:
  Mutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
      : data_(data), size_(size), maxSize_(maxSize), random_(seed) {}

  // Whether a field was set (or a footer written); otherwise the input is left alone.
  bool SetOneField() {
    const bool sun = size_ >= 4 && (Get(data_, Field{0, 4, true}) == SUN_MAGIC ||
                                    Get(data_, Field{0, 4, false}) == SUN_MAGIC);
    if (!sun && Pick(8) == 0) return WriteTgaFooter();
    static Layout layout;
    layout.Clear();
    if (sun) {
      ReadSunRaster(data_, size_, layout);
    } else {
      ReadTga(data_, size_, layout);
    }
    if (layout.fields.empty()) return false;
    const Field& field = layout.fields[Pick(layout.fields.size())];
    Set(data_, field, Interesting(field, layout));
    return true;
  }

 private:
  std::size_t Pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }

  std::uint32_t Interesting(const Field& field, const Layout& layout) {
    const std::uint32_t limit = field.width == 4 ? 0xFFFFFFFFu : (1u << (8 * field.width)) - 1;
    const std::uint32_t current = Get(data_, field);
    std::uint32_t value = 0;
    switch (Pick(7)) {
      case 0:
        value = 0;
        break;
      case 1:
        value = 1;
        break;
      case 2:
        value = limit;
        break;
      case 3:
        value = limit / 2 + static_cast<std::uint32_t>(Pick(2));
        break;  // the largest positive, the smallest negative
      case 4:
        value = static_cast<std::uint32_t>(size_);
        break;
      case 5:
        value = current;
        break;
      default:
        value = layout.places.empty() ? current : layout.places[Pick(layout.places.size())];
        break;
    }
    // A place may also be what a count must reach: entries of a developer directory, bytes of
    // a colour map, pixels of a row.
    if (Pick(4) == 0 && value >= field.at) value = static_cast<std::uint32_t>(value - field.at);
    const int step = static_cast<int>(Pick(3)) - 1;
    return (value + static_cast<std::uint32_t>(step)) & limit;
  }

  // Ends the file in a footer (over its last 26 bytes, or appended when there is room) whose
  // offsets point at places where an extension area or a developer directory could start.
  bool WriteTgaFooter() {
    if (size_ < TGA_HEADER + TGA_FOOTER) return false;
    if (!HasTgaFooter(data_, size_) && size_ + TGA_FOOTER <= maxSize_ && Pick(2) == 0) {
      size_ += TGA_FOOTER;
    }
    const std::size_t footer = size_ - TGA_FOOTER;
    const std::uint32_t candidates[] = {
        0, static_cast<std::uint32_t>(TgaImageDataStart(data_)),
        static_cast<std::uint32_t>(footer >= TGA_EXTENSION ? footer - TGA_EXTENSION : 0),
        static_cast<std::uint32_t>(footer / 2), static_cast<std::uint32_t>(footer)};
    const Field area{footer, 4, false};
    const Field directory{footer + 4, 4, false};
    Set(data_, area, candidates[Pick(std::size(candidates))]);
    Set(data_, directory, candidates[Pick(std::size(candidates))]);
    std::memcpy(data_ + footer + 8, TGA_SIGNATURE, sizeof TGA_SIGNATURE);
    return true;
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t maxSize_;
  std::minstd_rand random_;

 public:
  std::size_t Size() const { return size_; }
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
  Mutator mutator(data, size, maxSize, seed);
  if (seed % 2 == 0 && mutator.SetOneField()) return mutator.Size();
  return LLVMFuzzerMutate(data, size, maxSize);
}
