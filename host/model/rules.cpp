#include "rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>

#include "host/system/arguments.h"
#include "host/system/text_encoding.h"
#include "picture_rules.h"

namespace zda::dump {

namespace {

// The rules, in the order of the documents. Each id is used once below, through RuleOf.
constexpr Rule RULES[] = {
    {"tga-image-type-undefined", Severity::WARN, "TGA",
     "Image Type is none of the defined types (0-3, 9-11, 32, 33)"},
    {"tga-color-map-type-undefined", Severity::WARN, "TGA", "Color Map Type is neither 0 nor 1"},
    {"tga-pixel-depth-undefined", Severity::WARN, "TGA",
     "Pixel Depth is none of 8, 15, 16, 24, 32 (for an image type other than 0)"},
    {"tga-color-map-entry-size-undefined", Severity::WARN, "TGA",
     "Color Map Entry Size of a colour map is none of 15, 16, 24, 32"},
    {"tga-descriptor-reserved-bits", Severity::WARN, "TGA",
     "Image Descriptor bits 6-7 are not 0 (reserved in TGA 2.0; interleaving in TGA 1.0)"},
    {"tga-attribute-bits-exceed-pixel", Severity::WARN, "TGA",
     "more attribute bits than the pixel (or colour-map entry) holds: 16 bits hold 1, 32 bits "
     "hold 8, 16-bit grey holds 8, others none"},
    {"tga-color-mapped-without-map", Severity::WARN, "TGA",
     "a colour-mapped image type (1, 9, 32, 33) with Color Map Type 0"},
    {"tga-color-map-fields-without-map", Severity::INFO, "TGA",
     "Color Map Type 0 with colour map fields that are not all zero"},
    {"tga-no-footer", Severity::INFO, "TGA", "no TGA 2.0 footer: a file of the original format"},
    {"tga-extension-size-not-495", Severity::WARN, "TGA",
     "the extension area's Extension Size is not 495"},
    {"tga-offset-inside-structure", Severity::WARN, "TGA",
     "a footer or extension-area offset points into another structure than its own"},
    {"tga-rle-crosses-scan-line", Severity::WARN, "TGA",
     "a run-length packet crosses a scan line in a TGA 2.0 file (which TGA 2.0 forbids)"},
    {"tga-original-rle-crosses-scan-line", Severity::INFO, "TGA",
     "a run-length packet crosses a scan line in a file without the TGA 2.0 footer"},
    {"tga-postage-stamp-too-large", Severity::WARN, "TGA",
     "the postage stamp is wider or taller than 64 pixels"},
    {"tga-color-index-past-map", Severity::WARN, "TGA",
     "a pixel's colour-map index lies below First Entry Index or at or past the map's end"},
    {"tga-alpha-all-zero", Severity::WARN, "TGA",
     "the attribute bits or Attributes Type say alpha, yet every pixel's alpha is 0"},
    {"tga-alpha-unused", Severity::INFO, "TGA", "32-bit pixels whose alpha is 255 everywhere"},
    {"ras-type-undefined", Severity::WARN, "Sun raster",
     "Type is none of the defined types (0-5, 0xFFFF)"},
    {"ras-map-type-undefined", Severity::WARN, "Sun raster", "Maptype is none of 0, 1, 2"},
    {"ras-depth-undefined", Severity::WARN, "Sun raster", "Depth is none of 1, 8, 24, 32"},
    {"ras-length-mismatch", Severity::WARN, "Sun raster",
     "Length (not 0) of an uncompressed image (type 0, 1, 3) is not Height x rows of Width x "
     "Depth bits rounded up to 16 bits"},
    {"ras-length-holds-decoded-size", Severity::WARN, "Sun raster",
     "Length of a run-length image holds the decoded size, which the plug-in fails, yet the data "
     "decodes the whole image before the file ends"},
    {"unknown-data", Severity::WARN, "both",
     "bytes the plug-in labels as unknown data, between structures"},
    {"trailing-data", Severity::WARN, "both", "bytes after the last structure of the file"},
    {"coverage-gap", Severity::WARN, "both", "bytes that no field or region covers"},
    {"coverage-overlap", Severity::WARN, "both", "bytes that two fields or regions claim"},
    {"claim-past-end", Severity::WARN, "both",
     "a field or region reaches past the end of the file"},
};

constexpr FailureKind FAILURE_KINDS[] = {
    {FAIL_ANALYSIS_FAILED,
     "the plug-in failed, and zda-dump could not tell why (its message is the text)"},
    {FAIL_BLOCK_MALFORMED, "the plug-in's analysed-data block does not decode"},
    {FAIL_ANALYSIS_CRASHED, "the process that analysed the file ended without an answer"},
    {FAIL_ANALYSIS_TIMED_OUT, "the analysis took longer than --timeout and was stopped"},
    {FAIL_FOLDER_NOT_READ, "a folder of the walk could not be read, or only in part"},
    {FAIL_NOT_THIS_FORMAT,
     "a file named as a TGA file whose first bytes are another format's signature (PNG, JPEG, "
     "GIF, BMP, DDS, HTML, text)"},
    {FAIL_FILE_CHANGED,
     "the file was cut short, or failed to read, while zda-dump read it after the analysis"},
};

const Rule& RuleOf(std::string_view id) {
  for (const Rule& rule : RULES) {
    if (id == rule.id) return rule;
  }
  return RULES[0];  // unreachable: every caller names a rule of the table
}

// The item names the plug-in writes, byte for byte (misspellings included).
constexpr std::string_view TGA_FILE_HEADER = "TGA File Header";
constexpr std::string_view COLOR_MAP_TYPE = "Color Map Type";
constexpr std::string_view IMAGE_TYPE = "Image Type";
constexpr std::string_view FIRST_ENTRY_INDEX = "First Entry Index";
constexpr std::string_view COLOR_MAP_LENGTH = "Color Map Length";
constexpr std::string_view COLOR_MAP_ENTRY_SIZE = "Color Map Entry Size";
constexpr std::string_view IMAGE_WIDTH = "Image Width";
constexpr std::string_view IMAGE_HEIGHT = "Image Height";
constexpr std::string_view PIXEL_DEPTH = "Pixel Depth";
constexpr std::string_view IMAGE_DESCRIPTOR = "Image Descriptor";
constexpr std::string_view IMAGE_DATA_RLE = "Image Data(commpressed)";
constexpr std::string_view UNKNOWN_DATA = "Unkown Data";
constexpr std::string_view TGA_FILE_FOOTER = "TGA File Footer";
constexpr std::string_view EXTENSION_AREA_OFFSET = "Extension area offset";
constexpr std::string_view DEVELOPER_DIRECTORY_OFFSET = "Developer directry offset";
constexpr std::string_view NUMBER_OF_TAGS = "Number of Tags";
constexpr std::string_view EXTENSION_SIZE = "Extension Size";
constexpr std::string_view COLOR_CORRECTION_OFFSET = "Color Correction Offset";
constexpr std::string_view POSTAGE_STAMP_OFFSET = "Postage Stamp Offset";
constexpr std::string_view SCAN_LINE_OFFSET = "Scan Line Offset";
constexpr std::string_view SCAN_LINE_TABLE = "Scan Line Table";
constexpr std::string_view POSTAGE_STAMP_IMAGE = "Postage Stamp Image";
constexpr std::string_view COLOR_CORRECTION_TABLE = "Color Correction Table";
constexpr std::string_view RAS_MAGIC = "RAS_MAGIC";
constexpr std::string_view RAS_WIDTH = "Width";
constexpr std::string_view RAS_HEIGHT = "Height";
constexpr std::string_view RAS_DEPTH = "Depth";
constexpr std::string_view RAS_LENGTH = "Length";
constexpr std::string_view RAS_TYPE = "Type";
constexpr std::string_view RAS_MAP_TYPE = "Maptype";

// The largest postage stamp TGA 2.0 recommends, in pixels a side.
constexpr std::uint64_t STAMP_SIDE_LIMIT = 64;
constexpr std::uint64_t EXTENSION_AREA_SIZE = 495;

// A field of the block with its number.
struct Field {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t value = 0;
};

struct Region {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  std::uint64_t End() const { return offset + size; }
};

// What the rules need of one walk of the block. A name the block holds more than once (the
// developer entries' fields) is taken at its first occurrence; the fields named here occur once.
struct Facts {
  bool tga = false;
  bool sunRaster = false;
  // TGA
  std::optional<Field> colorMapType, imageType, firstEntryIndex, colorMapLength, colorMapEntrySize,
      width, height, pixelDepth, descriptor, extensionSize, extensionAreaOffset,
      developerDirectoryOffset, colorCorrectionOffset, postageStampOffset, scanLineOffset;
  std::optional<Region> imageDataRle, postageStamp;
  std::optional<std::array<std::uint8_t, 2>> stampSides;
  bool footer = false;
  // Sun raster
  std::optional<Field> rasWidth, rasHeight, rasDepth, rasLength, rasType, rasMapType;
  // Both
  std::vector<Region> unknownData;
  std::uint64_t structuresEnd = 0;  // one past the last byte of the last item but unknown data
};

std::optional<Field>* FieldSlot(Facts& facts, std::string_view name) {
  struct Slot {
    std::string_view name;
    std::optional<Field> Facts::*field;
  };
  static constexpr Slot SLOTS[] = {
      {COLOR_MAP_TYPE, &Facts::colorMapType},
      {IMAGE_TYPE, &Facts::imageType},
      {FIRST_ENTRY_INDEX, &Facts::firstEntryIndex},
      {COLOR_MAP_LENGTH, &Facts::colorMapLength},
      {COLOR_MAP_ENTRY_SIZE, &Facts::colorMapEntrySize},
      {IMAGE_WIDTH, &Facts::width},
      {IMAGE_HEIGHT, &Facts::height},
      {PIXEL_DEPTH, &Facts::pixelDepth},
      {IMAGE_DESCRIPTOR, &Facts::descriptor},
      {EXTENSION_SIZE, &Facts::extensionSize},
      {EXTENSION_AREA_OFFSET, &Facts::extensionAreaOffset},
      {DEVELOPER_DIRECTORY_OFFSET, &Facts::developerDirectoryOffset},
      {COLOR_CORRECTION_OFFSET, &Facts::colorCorrectionOffset},
      {POSTAGE_STAMP_OFFSET, &Facts::postageStampOffset},
      {SCAN_LINE_OFFSET, &Facts::scanLineOffset},
      {RAS_WIDTH, &Facts::rasWidth},
      {RAS_HEIGHT, &Facts::rasHeight},
      {RAS_DEPTH, &Facts::rasDepth},
      {RAS_LENGTH, &Facts::rasLength},
      {RAS_TYPE, &Facts::rasType},
      {RAS_MAP_TYPE, &Facts::rasMapType},
  };
  for (const Slot& slot : SLOTS) {
    if (slot.name == name) return &(facts.*slot.field);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string Hex(std::uint64_t value) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return std::string("0x").append(digits);
}

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

std::string Bytes(std::uint64_t count) {
  return Number(count) + (count == 1 ? " byte" : " bytes");
}

std::string Range(std::uint64_t offset, std::uint64_t size) {
  return Hex(offset) + "-" + Hex(offset + size - 1);
}

std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted += Cp932ToUtf8Lossy(name);
  quoted += '"';
  return quoted;
}

// ---------------------------------------------------------------------------------------------
// Gathering the facts

bool IsField(const Item& item) {
  return !item.levelMark && item.level == LEVEL_FIELD && item.offset && item.size;
}

// Bytes a TGA pixel (or colour-map index) takes: 15 bits in two bytes; none for an undefined
// depth, where the rules that need it stay silent (the depth rule speaks instead).
std::optional<std::uint64_t> TgaPixelBytes(std::uint64_t depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return std::nullopt;
  }
}

// The size a TGA table really has, where the plug-in sizes it up to the next structure it knows
// of: the postage stamp is two side bytes and its uncompressed pixels, the scan line table one
// 32-bit offset a line. The plug-in's size when the file does not tell.
std::uint64_t OwnTableSize(const Facts& facts, std::string_view name, const Region& region,
                           FileBytes& bytes, std::optional<std::array<std::uint8_t, 2>>* sides) {
  std::uint64_t own = region.size;
  if (name == POSTAGE_STAMP_IMAGE && region.size >= 2) {
    std::array<std::uint8_t, 2> read{};
    if (bytes.ReadAt(region.offset, read) == read.size()) {
      *sides = read;
      const auto pixelBytes =
          facts.pixelDepth ? TgaPixelBytes(facts.pixelDepth->value) : std::nullopt;
      if (pixelBytes) own = 2 + std::uint64_t{read[0]} * read[1] * *pixelBytes;
    }
  } else if (name == SCAN_LINE_TABLE && facts.height) {
    own = 4 * facts.height->value;
  }
  return std::min(own, region.size);
}

// One walk of the block: the facts, and the claims of the fields with the tables at their own
// sizes, for the coverage the rules judge.
class FactWalk {
 public:
  FactWalk(std::span<const std::uint8_t> block, FileBytes& bytes) : block_(block), bytes_(bytes) {}

  void Visit(const Item& item) {
    if (item.levelMark) return;
    const std::string_view name = NameInBlock(block_, item);
    if (item.level == 1 && name == TGA_FILE_HEADER) facts_.tga = true;
    if (item.level == 1 && name == TGA_FILE_FOOTER) facts_.footer = true;
    if (!IsField(item)) return;
    const Region region{*item.offset, *item.size};
    if (name == RAS_MAGIC) facts_.sunRaster = true;
    if (item.value) {
      std::optional<Field>* slot = FieldSlot(facts_, name);
      const std::optional<std::uint64_t> number = ValueNumber(*item.value);
      if (slot != nullptr && !*slot && number) *slot = Field{region.offset, region.size, *number};
    }
    if (name == UNKNOWN_DATA) {
      facts_.unknownData.push_back(region);
      claims_.Add(item, name);
      return;
    }
    NoteRegion(name, region);
    if (name == POSTAGE_STAMP_IMAGE || name == SCAN_LINE_TABLE) {
      // The table at its own size: only the tables are copied, not every item.
      Item claim = item;
      claim.size = static_cast<std::uint32_t>(
          OwnTableSize(facts_, name, region, bytes_,
                       name == POSTAGE_STAMP_IMAGE ? &facts_.stampSides : &unusedSides_));
      ownSizes_.push_back({region.offset, *claim.size});
      facts_.structuresEnd = std::max(facts_.structuresEnd, region.offset + *claim.size);
      claims_.Add(claim, name);
      return;
    }
    facts_.structuresEnd = std::max(facts_.structuresEnd, region.End());
    claims_.Add(item, name);
  }

  Facts& facts() { return facts_; }
  const CoverageBuilder& claims() const { return claims_; }
  // The size the walk gave a table that starts at offset, when it is one of the trimmed ones.
  std::optional<std::uint64_t> OwnSize(std::uint64_t offset) const {
    for (const Region& own : ownSizes_) {
      if (own.offset == offset) return own.size;
    }
    return std::nullopt;
  }

 private:
  void NoteRegion(std::string_view name, const Region& region) {
    if (name == IMAGE_DATA_RLE && !facts_.imageDataRle) facts_.imageDataRle = region;
    if (name == POSTAGE_STAMP_IMAGE && !facts_.postageStamp) facts_.postageStamp = region;
  }

  std::span<const std::uint8_t> block_;
  FileBytes& bytes_;
  Facts facts_;
  CoverageBuilder claims_;
  std::vector<Region> ownSizes_;
  std::optional<std::array<std::uint8_t, 2>> unusedSides_;
};

// ---------------------------------------------------------------------------------------------
// The rules

class Findings {
 public:
  void Add(std::string_view id, std::string text, std::uint64_t offset, std::uint64_t size) {
    const Rule& rule = RuleOf(id);
    list_.push_back({rule.id, rule.severity, std::move(text), offset, size});
  }
  // A finding about the file as a whole, with no place of its own.
  void AddWhole(std::string_view id, std::string text) {
    const Rule& rule = RuleOf(id);
    list_.push_back({rule.id, rule.severity, std::move(text), std::nullopt, 0});
  }
  void AddAt(std::string_view id, std::string text, const Field& field) {
    Add(id, std::move(text), field.offset, field.size);
  }
  std::vector<Finding> Take() { return std::move(list_); }

 private:
  std::vector<Finding> list_;
};

bool OneOf(std::uint64_t value, std::initializer_list<std::uint64_t> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

void CheckTgaHeader(const Facts& facts, Findings& out) {
  if (facts.imageType && !OneOf(facts.imageType->value, {0, 1, 2, 3, 9, 10, 11, 32, 33})) {
    out.AddAt("tga-image-type-undefined",
              "Image Type " + Number(facts.imageType->value) +
                  " is none of the defined types (0-3, 9-11, 32, 33)",
              *facts.imageType);
  }
  if (facts.colorMapType && facts.colorMapType->value > 1) {
    out.AddAt("tga-color-map-type-undefined",
              "Color Map Type " + Number(facts.colorMapType->value) + " is neither 0 nor 1",
              *facts.colorMapType);
  }
  const bool image = facts.imageType && facts.imageType->value != 0;
  if (image && facts.pixelDepth && !TgaPixelBytes(facts.pixelDepth->value)) {
    out.AddAt("tga-pixel-depth-undefined",
              "Pixel Depth " + Number(facts.pixelDepth->value) + " is none of 8, 15, 16, 24, 32",
              *facts.pixelDepth);
  }
  const bool map = facts.colorMapType && facts.colorMapType->value != 0;
  if (map && facts.colorMapEntrySize && !OneOf(facts.colorMapEntrySize->value, {15, 16, 24, 32})) {
    out.AddAt("tga-color-map-entry-size-undefined",
              "Color Map Entry Size " + Number(facts.colorMapEntrySize->value) +
                  " is none of 15, 16, 24, 32",
              *facts.colorMapEntrySize);
  }
  const bool mapped = facts.imageType && OneOf(facts.imageType->value, {1, 9, 32, 33});
  if (mapped && facts.colorMapType && facts.colorMapType->value == 0) {
    out.AddAt("tga-color-mapped-without-map",
              "Image Type " + Number(facts.imageType->value) +
                  " is colour-mapped, but Color Map Type is 0",
              *facts.colorMapType);
  }
  if (facts.colorMapType && facts.colorMapType->value == 0 && facts.firstEntryIndex &&
      facts.colorMapLength && facts.colorMapEntrySize &&
      (facts.firstEntryIndex->value | facts.colorMapLength->value |
       facts.colorMapEntrySize->value) != 0) {
    out.Add("tga-color-map-fields-without-map",
            "Color Map Type 0, but its colour map fields hold " +
                Number(facts.firstEntryIndex->value) + ", " + Number(facts.colorMapLength->value) +
                ", " + Number(facts.colorMapEntrySize->value),
            facts.firstEntryIndex->offset, 5);
  }
}

// How many attribute bits a pixel can hold besides its colour, by image type and depth (for a
// colour-mapped image, by the entry size); nothing for the kinds TGA does not define.
std::optional<std::uint64_t> AttributeRoom(const Facts& facts) {
  if (!facts.imageType || !facts.pixelDepth) return std::nullopt;
  const std::uint64_t type = facts.imageType->value;
  std::uint64_t depth = facts.pixelDepth->value;
  if (OneOf(type, {1, 9})) {
    if (!facts.colorMapEntrySize) return std::nullopt;
    depth = facts.colorMapEntrySize->value;
  } else if (OneOf(type, {3, 11})) {
    if (depth == 8) return 0;
    if (depth == 16) return 8;  // grey and alpha
    return std::nullopt;
  } else if (!OneOf(type, {2, 10})) {
    return std::nullopt;
  }
  switch (depth) {
    case 15:
    case 24:
      return 0;
    case 16:
      return 1;
    case 32:
      return 8;
    default:
      return std::nullopt;
  }
}

void CheckTgaDescriptor(const Facts& facts, Findings& out) {
  if (!facts.descriptor) return;
  const std::uint64_t descriptor = facts.descriptor->value;
  if ((descriptor & 0xC0) != 0) {
    out.AddAt("tga-descriptor-reserved-bits",
              "Image Descriptor " + Hex(descriptor) + " sets bits 6-7 (" + Number(descriptor >> 6) +
                  "), which TGA 2.0 reserves",
              *facts.descriptor);
  }
  const std::uint64_t attributes = descriptor & 0x0F;
  const std::optional<std::uint64_t> room = AttributeRoom(facts);
  if (room && attributes > *room) {
    const bool mapped = OneOf(facts.imageType->value, {1, 9});
    out.AddAt("tga-attribute-bits-exceed-pixel",
              Number(attributes) + " attribute bits, but a " +
                  Number(mapped ? facts.colorMapEntrySize->value : facts.pixelDepth->value) +
                  (mapped ? "-bit colour-map entry" : "-bit pixel") + " of image type " +
                  Number(facts.imageType->value) + " holds " + Number(*room),
              *facts.descriptor);
  }
}

void CheckTgaFooter(const Facts& facts, Findings& out) {
  if (!facts.footer) {
    out.AddWhole("tga-no-footer", "no TGA 2.0 footer: a file of the original TGA format");
    return;
  }
  if (facts.extensionSize && facts.extensionSize->value != EXTENSION_AREA_SIZE) {
    out.AddAt("tga-extension-size-not-495",
              "Extension Size is " + Number(facts.extensionSize->value) + ", not 495",
              *facts.extensionSize);
  }
  if (facts.postageStamp && facts.stampSides) {
    const auto& sides = *facts.stampSides;
    if (sides[0] > STAMP_SIDE_LIMIT || sides[1] > STAMP_SIDE_LIMIT) {
      out.Add("tga-postage-stamp-too-large",
              "the postage stamp is " + Number(sides[0]) + " x " + Number(sides[1]) +
                  " pixels; TGA 2.0 recommends at most 64 x 64",
              facts.postageStamp->offset, 2);
    }
  }
}

// An offset of the footer or the extension area, the item it should lead to, and the field that
// holds it.
struct Pointer {
  const std::optional<Field>* field;
  std::string_view fieldName;
  std::string_view target;
};

struct Intruder {
  std::string_view name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Each non-zero offset that lands on a byte some other item claims (the tables at their own
// sizes), found in a second walk of the block: the offsets are known only once the footer is read.
void CheckTgaPointers(const Facts& facts, const FactWalk& walk, std::span<const std::uint8_t> block,
                      Findings& out) {
  const Pointer pointers[] = {
      {&facts.extensionAreaOffset, EXTENSION_AREA_OFFSET, EXTENSION_SIZE},
      {&facts.developerDirectoryOffset, DEVELOPER_DIRECTORY_OFFSET, NUMBER_OF_TAGS},
      {&facts.scanLineOffset, SCAN_LINE_OFFSET, SCAN_LINE_TABLE},
      {&facts.postageStampOffset, POSTAGE_STAMP_OFFSET, POSTAGE_STAMP_IMAGE},
      {&facts.colorCorrectionOffset, COLOR_CORRECTION_OFFSET, COLOR_CORRECTION_TABLE},
  };
  std::array<std::optional<Intruder>, std::size(pointers)> intruders;
  bool any = false;
  for (const Pointer& pointer : pointers) any = any || (*pointer.field && (*pointer.field)->value);
  if (!any || !facts.footer) return;
  (void)WalkBlock(block, [&](const Item& item, int) {
    if (!IsField(item)) return;
    const std::string_view name = NameInBlock(block, item);
    const std::uint64_t size = walk.OwnSize(*item.offset).value_or(*item.size);
    for (std::size_t i = 0; i < std::size(pointers); ++i) {
      const std::optional<Field>& field = *pointers[i].field;
      if (!field || field->value == 0 || intruders[i] || name == pointers[i].target) continue;
      if (field->value >= *item.offset && field->value - *item.offset < size) {
        intruders[i] = Intruder{name, *item.offset, size};
      }
    }
  });
  for (std::size_t i = 0; i < std::size(pointers); ++i) {
    if (!intruders[i]) continue;
    const Field& field = **pointers[i].field;
    out.AddAt("tga-offset-inside-structure",
              std::string(pointers[i].fieldName) + " " + Hex(field.value) + " points into " +
                  Quoted(intruders[i]->name) + " (" +
                  Range(intruders[i]->offset, intruders[i]->size) + ")",
              field);
  }
}

// The first packet of the run-length image data that runs from one scan line into the next, and
// how many do.
struct Crossings {
  std::uint64_t count = 0;
  std::uint64_t firstOffset = 0;
  std::uint64_t firstSize = 0;
};

// Walks the packets of the image data in the file, as the plug-in measured them: a header byte,
// then one pixel value (a run packet) or as many as the packet covers (a raw packet).
class PacketWalk {
 public:
  PacketWalk(FileBytes& bytes, std::uint64_t width, std::uint64_t pixelBytes)
      : bytes_(bytes), width_(width), pixelBytes_(pixelBytes) {}

  // The image data is read a piece at a time into a buffer no larger than itself, not mapped: a
  // mapped file that another process cuts short ends the program with SIGBUS, where a read only
  // comes up short. The copy costs little beside the walk.
  Crossings Run(const Region& data) {
    std::uint64_t position = data.offset;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER_BYTES, data.size)));
    while (position < data.End()) {
      const std::uint64_t left = data.End() - position;
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
      const std::span<const std::uint8_t> piece(
          buffer.data(), bytes_.ReadAt(position, std::span(buffer.data(), want)));
      // Whole packets only, but for the last piece of the data, which holds the last packet.
      const bool last = piece.size() == left;
      if (piece.empty() || (!last && piece.size() <= MAX_PACKET_BYTES)) break;  // the file changed
      position += Walk(piece, last ? piece.size() : piece.size() - MAX_PACKET_BYTES, position);
    }
    return crossings_;
  }

 private:
  static constexpr std::size_t BUFFER_BYTES = 1024 * 1024;
  static constexpr std::size_t MAX_PACKET_BYTES = 1 + 128 * 4;

  // Walks the packets that start before stop in bytes, which begin at the file offset base; the
  // index where the next packet starts (past stop, and past the bytes for the last packet).
  std::size_t Walk(std::span<const std::uint8_t> bytes, std::size_t stop, std::uint64_t base) {
    std::size_t at = 0;
    while (at < stop) {
      const unsigned header = bytes[at];
      const std::uint64_t pixels = (header & 0x7Fu) + 1;
      const std::uint64_t size = 1 + ((header & 0x80u) != 0 ? 1 : pixels) * pixelBytes_;
      column_ += pixels;
      if (column_ >= width_) {
        if (column_ > width_ && crossings_.count++ == 0) {
          crossings_.firstOffset = base + at;
          crossings_.firstSize = size;
        }
        do {
          column_ -= width_;
        } while (column_ >= width_);
      }
      at += static_cast<std::size_t>(size);
    }
    return at;
  }

  FileBytes& bytes_;
  std::uint64_t width_;
  std::uint64_t pixelBytes_;
  std::uint64_t column_ = 0;
  Crossings crossings_;
};

void CheckTgaPackets(const Facts& facts, FileBytes& bytes, Findings& out) {
  if (!facts.imageDataRle || !facts.width || !facts.pixelDepth || facts.width->value == 0) return;
  const std::optional<std::uint64_t> pixelBytes = TgaPixelBytes(facts.pixelDepth->value);
  if (!pixelBytes) return;
  const Crossings crossings =
      PacketWalk(bytes, facts.width->value, *pixelBytes).Run(*facts.imageDataRle);
  if (crossings.count == 0) return;
  const std::string rows = " (rows of " + Number(facts.width->value) + " pixels)";
  const std::string text = crossings.count == 1
                               ? "a run-length packet crosses a scan line" + rows
                               : "the first of " + Number(crossings.count) +
                                     " run-length packets that cross a scan line" + rows;
  out.Add(facts.footer ? "tga-rle-crosses-scan-line" : "tga-original-rle-crosses-scan-line",
          facts.footer ? text : text + ", in a file without the TGA 2.0 footer",
          crossings.firstOffset, crossings.firstSize);
}

void CheckSunRaster(const Facts& facts, Findings& out) {
  if (facts.rasType && !OneOf(facts.rasType->value, {0, 1, 2, 3, 4, 5, 0xFFFF})) {
    out.AddAt(
        "ras-type-undefined",
        "Type " + Number(facts.rasType->value) + " is none of the defined types (0-5, 0xFFFF)",
        *facts.rasType);
  }
  if (facts.rasMapType && facts.rasMapType->value > 2) {
    out.AddAt("ras-map-type-undefined",
              "Maptype " + Number(facts.rasMapType->value) + " is none of 0, 1, 2",
              *facts.rasMapType);
  }
  if (facts.rasDepth && !OneOf(facts.rasDepth->value, {1, 8, 24, 32})) {
    out.AddAt("ras-depth-undefined",
              "Depth " + Number(facts.rasDepth->value) + " is none of 1, 8, 24, 32",
              *facts.rasDepth);
  }
  if (!facts.rasLength || !facts.rasType || !facts.rasWidth || !facts.rasHeight ||
      !facts.rasDepth || facts.rasLength->value == 0 || !OneOf(facts.rasType->value, {0, 1, 3})) {
    return;
  }
  // Rows are padded to 16 bits. The words are 32-bit, so a row fits in 64 bits; the whole image
  // may not, and then it cannot equal a 32-bit Length either.
  const std::uint64_t row = (facts.rasWidth->value * facts.rasDepth->value + 15) / 16 * 2;
  const std::uint64_t rows = facts.rasHeight->value;
  const bool fits = row == 0 || rows <= std::numeric_limits<std::uint64_t>::max() / row;
  if (fits && row * rows == facts.rasLength->value) return;
  out.AddAt("ras-length-mismatch",
            "Length is " + Number(facts.rasLength->value) + ", but " + Number(rows) + " rows of " +
                Number(facts.rasWidth->value) + " x " + Number(facts.rasDepth->value) +
                " bits take " + (fits ? Number(row * rows) : std::string("more than 2^64")) +
                " bytes",
            *facts.rasLength);
}

void CheckRegions(const Facts& facts, const Coverage& coverage, std::uint64_t fileSize,
                  Findings& out) {
  for (const Region& unknown : facts.unknownData) {
    if (unknown.offset >= facts.structuresEnd) {
      out.Add("trailing-data",
              Bytes(unknown.size) + " after the last structure (" +
                  Range(unknown.offset, unknown.size) + "), labelled unknown data",
              unknown.offset, unknown.size);
    } else {
      out.Add("unknown-data",
              Bytes(unknown.size) + " that the plug-in labels unknown data (" +
                  Range(unknown.offset, unknown.size) + ")",
              unknown.offset, unknown.size);
    }
  }
  for (const ByteRange& gap : coverage.uncovered) {
    if (gap.offset + gap.size == fileSize && gap.offset >= facts.structuresEnd) {
      out.Add("trailing-data",
              Bytes(gap.size) + " after the last structure (" + Range(gap.offset, gap.size) + ")",
              gap.offset, gap.size);
    } else {
      out.Add(
          "coverage-gap",
          Bytes(gap.size) + " that no field or region covers (" + Range(gap.offset, gap.size) + ")",
          gap.offset, gap.size);
    }
  }
  for (const Overlap& overlap : coverage.overlapping) {
    std::string names;
    for (std::size_t i = 0; i < overlap.claimants.size() && i < 2; ++i) {
      names += (i == 0 ? "" : " and ") + Quoted(overlap.claimants[i].name);
    }
    if (overlap.claimants.size() > 2) {
      names += " and " + Number(overlap.claimants.size() - 2) + " more";
    }
    out.Add("coverage-overlap",
            Bytes(overlap.range.size) + " (" + Range(overlap.range.offset, overlap.range.size) +
                ") claimed by " + names,
            overlap.range.offset, overlap.range.size);
  }
  for (const ByteRange& past : coverage.beyondEnd) {
    out.Add("claim-past-end",
            Bytes(past.size) + " claimed past the end of the file (" +
                Range(past.offset, past.size) + ")",
            past.offset, past.size);
  }
}

std::size_t RuleIndex(std::string_view id) {
  for (std::size_t i = 0; i < std::size(RULES); ++i) {
    if (id == RULES[i].id) return i;
  }
  return std::size(RULES);
}

class StreamBytes : public FileBytes {
 public:
  explicit StreamBytes(const std::string& path) : path_(path) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Opened on the first read: most files need none.
    if (!stream_) {
      stream_ = std::make_unique<std::ifstream>();
      stream_->rdbuf()->pubsetbuf(nullptr, 0);  // the reads are large or few: no second copy
      stream_->open(ArgumentPath(path_), std::ios::binary);
    }
    if (!stream_->is_open()) return 0;
    stream_->clear();
    stream_->seekg(static_cast<std::streamoff>(offset));
    stream_->read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(stream_->gcount());
  }

 private:
  std::string path_;
  std::unique_ptr<std::ifstream> stream_;
};

// The bytes of a file as its analysis measured it: a read that ends before the end the file had
// means that the file changed since (another process cut it short) or failed to read, and that
// what the rules found of it cannot be trusted.
class MeasuredBytes : public FileBytes {
 public:
  MeasuredBytes(FileBytes& bytes, std::optional<std::uint64_t> size)
      : bytes_(bytes), size_(size.value_or(0)) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const std::size_t got = bytes_.ReadAt(offset, out);
    if (problem_.empty() && offset < size_ &&
        got < std::min<std::uint64_t>(out.size(), size_ - offset)) {
      problem_ = "the file changed while it was read: it had " + Bytes(size_) +
                 ", but those from " + Hex(offset + got) + " could not be read again";
    }
    return got;
  }

  const std::string& Problem() const { return problem_; }

 private:
  FileBytes& bytes_;
  std::uint64_t size_;  // 0 for a file that was not measured: nothing to hold reads to
  std::string problem_;
};

}  // namespace

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::INFO:
      return "info";
    case Severity::WARN:
      return "warn";
    case Severity::FAIL:
      return "fail";
  }
  return "fail";
}

std::span<const Rule> CheckRules() {
  return RULES;
}

std::span<const FailureKind> CheckFailureKinds() {
  return FAILURE_KINDS;
}

std::unique_ptr<FileBytes> OpenFileBytes(const std::string& path) {
  return std::make_unique<StreamBytes>(path);
}

BlockCheck CheckBlock(const FileResult& result, FileBytes& fileBytes) {
  BlockCheck check;
  const std::span<const std::uint8_t> block = result.analysis.block;
  MeasuredBytes bytes(fileBytes, result.fileSize);
  FactWalk walk(block, bytes);
  check.decodeError = WalkBlock(block, [&](const Item& item, int) { walk.Visit(item); });
  const Facts& facts = walk.facts();
  check.sunRaster = facts.sunRaster;
  check.readProblem = bytes.Problem();
  if (check.decodeError || !result.fileSize || !check.readProblem.empty()) return check;
  Findings out;
  if (facts.tga) {
    CheckTgaHeader(facts, out);
    CheckTgaDescriptor(facts, out);
    CheckTgaFooter(facts, out);
    CheckTgaPointers(facts, walk, block, out);
    CheckTgaPackets(facts, bytes, out);
  } else if (facts.sunRaster) {
    CheckSunRaster(facts, out);
  }
  CheckRegions(facts, walk.claims().Compute(*result.fileSize), *result.fileSize, out);
  check.readProblem = bytes.Problem();
  if (!check.readProblem.empty()) return check;
  check.findings = out.Take();
  AddPictureFindings(result, check.findings);
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.offset != b.offset) return a.offset < b.offset;
                     return RuleIndex(a.id) < RuleIndex(b.id);
                   });
  return check;
}

std::vector<Finding> CheckFile(const FileResult& result, FileBytes& bytes) {
  if (!result.Succeeded()) return {};
  return CheckBlock(result, bytes).findings;
}

void AddFindings(FileResult& result) {
  if (!result.Succeeded()) {
    if (std::optional<Finding> decoded = DecodedSizeFinding(result)) result.findings = {*decoded};
    return;
  }
  const std::unique_ptr<FileBytes> bytes = OpenFileBytes(result.readFrom);
  BlockCheck check = CheckBlock(result, *bytes);
  result.findings = std::move(check.findings);
  result.readProblem = std::move(check.readProblem);
}

std::optional<Finding> FailureFinding(const FileResult& result) {
  Finding finding;
  finding.severity = Severity::FAIL;
  if (result.otherFormat) {
    finding.id = FAIL_NOT_THIS_FORMAT;
    finding.text = *result.otherFormat;
    return finding;
  }
  if (result.Succeeded()) return std::nullopt;
  if (!result.analysis.success && result.diagnosis) {
    const Reason& reason = result.diagnosis->failure.reason;
    finding.id = ReasonKindName(reason);
    finding.text = Cp932ToUtf8Lossy(result.diagnosis->text);
    // A reason about a place names its structure or field; the others carry no offset.
    if (reason.structure != nullptr || reason.field != nullptr || reason.offset != 0) {
      finding.offset = reason.offset;
      finding.size = reason.size;
    }
    return finding;
  }
  const bool blockSound = result.analysis.blockProblem.empty() && !result.decodeError;
  finding.id = !result.analysis.success ? FAIL_ANALYSIS_FAILED
               : blockSound             ? FAIL_FILE_CHANGED
                                        : FAIL_BLOCK_MALFORMED;
  finding.text = result.FailureMessage();
  return finding;
}

}  // namespace zda::dump
