// The rules of TGA files: the header's values against the defined sets, the footer and the
// extension area, the offsets that lead to them, and the run-length packets of the image data.
#include <algorithm>
#include <array>

#include "format_rules.h"
#include "tga/tga_layout.h"
#include "tga_packets.h"

namespace zda::dump {

namespace {

namespace n = tga_names;

// Gathers facts about a TGA file while its analysed-data block is walked, then checks them
// together. In TgaFormatRules, Visit stores header values and regions in the shared Facts, and
// OwnSize adds the postage stamp's sides, read from the file. OwnSize uses the pixel depth and
// height, so those fields must have been visited before it can work out a size. Check runs last
// and passes the facts to the header, descriptor, footer, pointer and packet checks. The pointer
// check walks the block a second time, and the packet check goes through the run-length data in
// the file.
constexpr Rule RULES[] = {
    {"tga-image-type-undefined", Severity::WARN, "TGA",
     "Image Type is none of the defined types (0-3, 9-11, 32, 33)"},
    {"tga-color-map-type-undefined", Severity::FAIL, "TGA",
     "Color Map Type is neither 0 nor 1 (Pillow does not take such a file for TGA)"},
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
    {"tga-rle-pixels-past-image", Severity::FAIL, "TGA",
     "the run-length packets hold more pixels than Width x Height (Pillow refuses such a file: "
     "buffer overrun)"},
    {"tga-postage-stamp-too-large", Severity::WARN, "TGA",
     "the postage stamp is wider or taller than 64 pixels"},
    {"tga-color-index-past-map", Severity::WARN, "TGA",
     "a pixel's colour-map index lies below First Entry Index or at or past the map's end"},
    {"tga-alpha-all-zero", Severity::WARN, "TGA",
     "the attribute bits or Attributes Type say alpha, yet every pixel's alpha is 0"},
    {"tga-alpha-unused", Severity::INFO, "TGA", "32-bit pixels whose alpha is 255 everywhere"},
};

// The largest postage stamp TGA 2.0 recommends, in pixels a side.
constexpr std::uint64_t STAMP_SIDE_LIMIT = 64;

// What the rules need of one walk of the block.
struct Facts {
  bool tga = false;
  // Empty when the walk met no such field. The checks test for that before they read a value, so
  // an absent field is not mistaken for a zero.
  std::optional<Field> colorMapType, imageType, firstEntryIndex, colorMapLength, colorMapEntrySize,
      width, height, pixelDepth, descriptor, extensionSize, extensionAreaOffset,
      developerDirectoryOffset, colorCorrectionOffset, postageStampOffset, scanLineOffset;
  std::optional<Region> imageDataRle, postageStamp;
  // Filled by OwnSize, not by Visit. It stays empty when the stamp's region is shorter than two
  // bytes or the read falls short, and the stamp's size is then not judged.
  std::optional<std::array<std::uint8_t, 2>> stampSides;
  // Decides more than the no-footer finding: without a footer the extension, stamp and offset
  // checks are skipped, and scan-line crossings are reported under the milder rule.
  bool footer = false;
};

// A header or offset value needs a row here as well as a member in Facts; without the row the
// member stays empty and its checks keep silent.
constexpr FieldSlot<Facts> SLOTS[] = {
    {n::COLOR_MAP_TYPE, &Facts::colorMapType},
    {n::IMAGE_TYPE, &Facts::imageType},
    {n::FIRST_ENTRY_INDEX, &Facts::firstEntryIndex},
    {n::COLOR_MAP_LENGTH, &Facts::colorMapLength},
    {n::COLOR_MAP_ENTRY_SIZE, &Facts::colorMapEntrySize},
    {n::IMAGE_WIDTH, &Facts::width},
    {n::IMAGE_HEIGHT, &Facts::height},
    {n::PIXEL_DEPTH, &Facts::pixelDepth},
    {n::IMAGE_DESCRIPTOR, &Facts::descriptor},
    {n::EXTENSION_SIZE, &Facts::extensionSize},
    {n::EXTENSION_AREA_OFFSET, &Facts::extensionAreaOffset},
    {n::DEVELOPER_DIRECTORY_OFFSET, &Facts::developerDirectoryOffset},
    {n::COLOR_CORRECTION_OFFSET, &Facts::colorCorrectionOffset},
    {n::POSTAGE_STAMP_OFFSET, &Facts::postageStampOffset},
    {n::SCAN_LINE_OFFSET, &Facts::scanLineOffset},
};

// The image types TGA defines, those the plug-in has words for.
bool DefinedImageType(std::uint64_t type) {
  for (const tga_texts::ImageTypeText& defined : tga_texts::IMAGE_TYPES) {
    if (defined.imageType == type) return true;
  }
  return false;
}

void CheckTgaHeader(const Facts& facts, Findings& out) {
  if (facts.imageType && !DefinedImageType(facts.imageType->value)) {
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
  // Type 0 means no image, so its depth does not matter. An undefined type such as 5 still counts
  // as an image, and its depth is judged beside the finding on the type.
  const bool image = facts.imageType && facts.imageType->value != 0;
  if (image && facts.pixelDepth && !TgaPixelBytes(facts.pixelDepth->value)) {
    out.AddAt("tga-pixel-depth-undefined",
              "Pixel Depth " + Number(facts.pixelDepth->value) + " is none of 8, 15, 16, 24, 32",
              *facts.pixelDepth);
  }
  // Any value but 0 counts as a map here, so a Color Map Type of 2 can bring a finding on the
  // entry size as well as its own.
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
  // The three values are joined by OR, so one non-zero field is enough: 0, 0, 24 is reported. All
  // three must be present, because the message prints each of them.
  if (facts.colorMapType && facts.colorMapType->value == 0 && facts.firstEntryIndex &&
      facts.colorMapLength && facts.colorMapEntrySize &&
      (facts.firstEntryIndex->value | facts.colorMapLength->value |
       facts.colorMapEntrySize->value) != 0) {
    // The finding covers the whole colour map specification from First Entry Index on, not just
    // the field that is not zero.
    out.Add("tga-color-map-fields-without-map",
            "Color Map Type 0, but its colour map fields hold " +
                Number(facts.firstEntryIndex->value) + ", " + Number(facts.colorMapLength->value) +
                ", " + Number(facts.colorMapEntrySize->value),
            facts.firstEntryIndex->offset, TGA_COLOR_MAP_SPECIFICATION_SIZE);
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
    // A colour-mapped pixel is only an index; colour and attributes come from the map entry. Type
    // 1 with 8-bit pixels and 32-bit entries therefore has room for 8 attribute bits.
    depth = facts.colorMapEntrySize->value;
  } else if (OneOf(type, {3, 11})) {
    if (depth == 8) return 0;
    if (depth == 16) return 8;  // grey and alpha
    return std::nullopt;
  } else if (!OneOf(type, {2, 10})) {
    // Types 0, 32 and 33 and the undefined ones end here, and without an answer the caller reports
    // nothing about attribute bits.
    return std::nullopt;
  }
  // The room is what the colour leaves over: 16 bits hold three colours of 5 bits and 1 more, 32
  // bits hold three of 8 and 8 more. In 15 and 24 bits nothing is left.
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
  // The shift binds tighter than the mask, so this tests the two bits after moving them down. A
  // descriptor of 0x48 sets bit 6 and is reported with the number 1.
  if ((descriptor >> TGA_DESCRIPTOR_INTERLEAVE_SHIFT & 3) != 0) {
    out.AddAt("tga-descriptor-reserved-bits",
              "Image Descriptor " + Hex(descriptor) + " sets bits 6-7 (" + Number(descriptor >> 6) +
                  "), which TGA 2.0 reserves",
              *facts.descriptor);
  }
  const std::uint64_t attributes = descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS;
  const std::optional<std::uint64_t> room = AttributeRoom(facts);
  // For a true-colour image of 24-bit pixels, descriptor 0x28 claims 8 attribute bits where there
  // is room for 0, and is reported. Fewer bits than the room are accepted.
  if (room && attributes > *room) {
    // This must pick the same types as AttributeRoom does for the entry size. A room with a value
    // then guarantees that the fields read below are present.
    const bool mapped = OneOf(facts.imageType->value, {1, 9});
    out.AddAt("tga-attribute-bits-exceed-pixel",
              Number(attributes) + " attribute bits, but a " +
                  Number(mapped ? facts.colorMapEntrySize->value : facts.pixelDepth->value) +
                  (mapped ? "-bit colour-map entry" : "-bit pixel") + " of image type " +
                  Number(facts.imageType->value) + " holds " + Number(*room),
              *facts.descriptor);
  }
}

// How many bytes after the footer's signature the file ends, when the signature stands among its
// last bytes but not at the end: bytes appended to a TGA 2.0 file hide its footer, and its areas
// turn into unknown data.
std::optional<std::uint64_t> BytesAfterSignature(FileBytes& bytes) {
  // Bounds the read for large files. A signature followed by more than this many bytes is not
  // found, and the file gets the plain no-footer text.
  constexpr std::uint64_t SEARCHED = 4096;
  const std::optional<std::uint64_t> size = bytes.Size();
  if (!size || *size < TGA_SIGNATURE_SIZE) return std::nullopt;
  // The min keeps the subtraction from wrapping: a file of 1000 bytes is read from 0, one of 10000
  // bytes from 5904.
  const std::uint64_t from = *size - std::min(*size, SEARCHED);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(*size - from));
  // Drops the zero bytes that a short read left unfilled, so that the search sees only bytes of
  // the file.
  tail.resize(bytes.ReadAt(from, tail));
  // The signature with its NUL.
  const auto found = std::find_end(
      tail.begin(), tail.end(), std::begin(TGA_SIGNATURE), std::end(TGA_SIGNATURE),
      [](std::uint8_t byte, char sign) { return byte == static_cast<unsigned char>(sign); });
  // Counts from the signature's first byte to the end of the tail, the signature included.
  // find_end gives the last occurrence, so an earlier copy within the image data does not win over
  // a later one.
  const auto after = static_cast<std::uint64_t>(tail.end() - found);
  // A signature that ends exactly at the end has nothing appended after it. With 10 bytes behind
  // it, the function returns 10.
  if (found == tail.end() || after == TGA_SIGNATURE_SIZE) return std::nullopt;
  return after - TGA_SIGNATURE_SIZE;
}

void CheckTgaFooter(const Facts& facts, FileBytes& bytes, Findings& out) {
  // The extension and stamp checks below apply to TGA 2.0 only, so a file without a footer gets
  // this one finding and leaves.
  if (!facts.footer) {
    const std::optional<std::uint64_t> after = BytesAfterSignature(bytes);
    out.AddWhole("tga-no-footer",
                 after
                     ? "no TGA 2.0 footer at the end of the file: the footer's signature stands " +
                           Bytes(*after) + " before the end (bytes appended to a TGA 2.0 file)"
                     : "no TGA 2.0 footer: a file of the original TGA format");
    return;
  }
  if (facts.extensionSize && facts.extensionSize->value != TGA_EXTENSION_AREA_SIZE) {
    out.AddAt("tga-extension-size-not-495",
              "Extension Size is " + Number(facts.extensionSize->value) + ", not 495",
              *facts.extensionSize);
  }
  if (facts.postageStamp && facts.stampSides) {
    const auto& sides = *facts.stampSides;
    // One side over the limit is enough: 80 x 40 is reported, 64 x 64 is not.
    if (sides[0] > STAMP_SIDE_LIMIT || sides[1] > STAMP_SIDE_LIMIT) {
      // The size 2 marks just the two side bytes at the start of the stamp, not its pixels.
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
  // The name of the field that starts the structure. The second walk compares fields only, so the
  // extension area is known by its Extension Size and the developer directory by its number of
  // tags.
  std::string_view target;
};

struct Intruder {
  std::string_view name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Each non-zero offset that lands on a byte some other item claims (the tables at their own
// sizes), found in a second walk of the block: the offsets are known only once the footer is read.
void CheckTgaPointers(const Facts& facts, const WalkedBlock& walked, Findings& out) {
  const Pointer pointers[] = {
      {&facts.extensionAreaOffset, n::EXTENSION_AREA_OFFSET, n::EXTENSION_SIZE},
      {&facts.developerDirectoryOffset, n::DEVELOPER_DIRECTORY_OFFSET, n::NUMBER_OF_TAGS},
      {&facts.scanLineOffset, n::SCAN_LINE_OFFSET, n::SCAN_LINE_TABLE},
      {&facts.postageStampOffset, n::POSTAGE_STAMP_OFFSET, n::POSTAGE_STAMP_IMAGE},
      {&facts.colorCorrectionOffset, n::COLOR_CORRECTION_OFFSET, n::COLOR_CORRECTION_TABLE},
  };
  // Runs parallel to pointers: entry i holds the first item found to claim the byte that pointer i
  // leads to.
  std::array<std::optional<Intruder>, std::size(pointers)> intruders;
  bool any = false;
  // Spares the second walk when no offset is both present and non-zero; zero means that the
  // structure is absent.
  for (const Pointer& pointer : pointers) any = any || (*pointer.field && (*pointer.field)->value);
  if (!any || !facts.footer) return;
  const std::span<const std::uint8_t> block = walked.Block();
  (void)WalkBlock(block, [&](const Item& item, int) {
    if (!IsField(item)) return;
    const std::string_view name = NameInBlock(block, item);
    // A table's item in the block can be longer than the table itself. Its own size keeps an
    // offset to the bytes behind the table from counting as inside it.
    const std::uint64_t size = walked.OwnSize(*item.offset).value_or(*item.size);
    for (std::size_t i = 0; i < std::size(pointers); ++i) {
      const std::optional<Field>& field = *pointers[i].field;
      // The first claimant is kept, so a pointer gives at most one finding. The target is skipped
      // by name, which also means that an offset into the middle of its own target is not
      // reported.
      if (!field || field->value == 0 || intruders[i] || name == pointers[i].target) continue;
      // Testing the start first keeps the subtraction from wrapping, and no sum of offset and size
      // can overflow. An item at 18 of 768 bytes claims 18 to 785; an offset of 786 is outside it.
      if (field->value >= *item.offset && field->value - *item.offset < size) {
        intruders[i] = Intruder{name, *item.offset, size};
      }
    }
  });
  for (std::size_t i = 0; i < std::size(pointers); ++i) {
    if (!intruders[i]) continue;
    // An intruder is recorded only for a field that is present, so both dereferences hold.
    const Field& field = **pointers[i].field;
    out.AddAt("tga-offset-inside-structure",
              std::string(pointers[i].fieldName) + " " + Hex(field.value) + " points into " +
                  Quoted(intruders[i]->name) + " (" +
                  Range(intruders[i]->offset, intruders[i]->size) + ")",
              field);
  }
}

// Pillow stops at the first packet that would write past the image ("buffer overrun"); the
// plug-in's walk ends at the packet that completes the image, so that packet is the one.
void CheckTgaPixelCount(const Facts& facts, const PacketCount& packets, Findings& out) {
  if (!packets.pastImage) return;
  // CheckTgaPackets has already made sure that both sides are present. For a 10 x 10 image whose
  // packets hold 130 pixels, the message says 30 more than 100.
  const std::uint64_t image = facts.width->value * facts.height->value;
  out.Add("tga-rle-pixels-past-image",
          "the run-length packets hold " + Number(packets.pixels) + " pixels, " +
              Number(packets.pixels - image) + " more than the " + Number(facts.width->value) +
              " x " + Number(facts.height->value) + " image (" + Number(image) +
              "): this packet runs past its last pixel",
          packets.pastImage->offset, packets.pastImage->size);
}

void CheckTgaPackets(const Facts& facts, FileBytes& bytes, Findings& out) {
  // A zero width leaves no scan line for a packet to cross, so such an image is not walked.
  if (!facts.imageDataRle || !facts.width || !facts.height || !facts.pixelDepth ||
      facts.width->value == 0) {
    return;
  }
  const std::optional<std::uint64_t> pixelBytes = TgaPixelBytes(facts.pixelDepth->value);
  if (!pixelBytes) return;
  const Region& data = *facts.imageDataRle;
  const PacketCount packets = WalkTgaPackets(bytes, data.offset, data.size, facts.width->value,
                                             facts.width->value * facts.height->value, *pixelBytes);
  // Comes before the return below, because packets can run past the image without any crossing
  // being counted.
  CheckTgaPixelCount(facts, packets, out);
  if (packets.crossings == 0) return;
  const std::string rows = " (rows of " + Number(facts.width->value) + " pixels)";
  const std::string text = packets.crossings == 1
                               ? "a run-length packet crosses a scan line" + rows
                               : "the first of " + Number(packets.crossings) +
                                     " run-length packets that cross a scan line" + rows;
  // All crossings share one finding, placed at the first, so a file with thousands of them does
  // not flood the report. The footer picks the rule, and with it the severity.
  out.Add(facts.footer ? "tga-rle-crosses-scan-line" : "tga-original-rle-crosses-scan-line",
          facts.footer ? text : text + ", in a file without the TGA 2.0 footer",
          packets.firstCrossing.offset, packets.firstCrossing.size);
}

class TgaFormatRules : public FormatRules {
 public:
  // The packets' own walk also counts their pixels against the image, which the picture's
  // decoding does not tell: the picture is not needed here.
  TgaFormatRules(FileBytes& bytes, const std::optional<PictureFacts>& /*picture*/)
      : bytes_(bytes) {}

  void Visit(const Item& item, std::string_view name) override {
    // The header and footer are noted before the IsField test, so they count even when their items
    // are not fields. The level keeps a deeper item of the same name from being taken for them.
    if (item.level == 1 && name == n::FILE_HEADER) facts_.tga = true;
    if (item.level == 1 && name == n::FILE_FOOTER) facts_.footer = true;
    if (!IsField(item)) return;
    TakeField<Facts>(facts_, SLOTS, item, name);
    const Region region{*item.offset, *item.size};
    // The first region of each name wins; a later item cannot replace it.
    if (name == n::IMAGE_DATA_RLE && !facts_.imageDataRle) facts_.imageDataRle = region;
    if (name == n::POSTAGE_STAMP_IMAGE && !facts_.postageStamp) facts_.postageStamp = region;
  }

  // The postage stamp is two side bytes and its uncompressed pixels, the scan line table one
  // 32-bit offset a line; the plug-in's size when the file does not tell.
  std::optional<std::uint64_t> OwnSize(std::string_view name, const Region& region) override {
    // Starts from the block's size, which stands whenever the sides, the pixel depth or the height
    // are not known.
    std::uint64_t own = region.size;
    if (name == n::POSTAGE_STAMP_IMAGE) {
      if (region.size >= 2) {
        std::array<std::uint8_t, 2> read{};
        if (bytes_.ReadAt(region.offset, read) == read.size()) {
          // Kept for CheckTgaFooter even when the pixel depth is unusable, since judging the sides
          // does not need it.
          facts_.stampSides = read;
          const auto pixelBytes =
              facts_.pixelDepth ? TgaPixelBytes(facts_.pixelDepth->value) : std::nullopt;
          // The 2 stands for the side bytes: a 64 x 64 stamp of 24-bit pixels takes 2 + 64 * 64 *
          // 3 = 12290 bytes.
          if (pixelBytes) own = 2 + std::uint64_t{read[0]} * read[1] * *pixelBytes;
        }
      }
    } else if (name == n::SCAN_LINE_TABLE) {
      // An image 480 lines high has a table of 4 * 480 = 1920 bytes.
      if (facts_.height) own = 4 * facts_.height->value;
    } else {
      return std::nullopt;
    }
    // Sides or a height that promise more than the region holds must not stretch the item over its
    // neighbours, so the result never exceeds the block's size.
    return std::min(own, region.size);
  }

  bool Found() const override { return facts_.tga; }

  void Check(const WalkedBlock& walked, Findings& out) override {
    CheckTgaHeader(facts_, out);
    CheckTgaDescriptor(facts_, out);
    CheckTgaFooter(facts_, bytes_, out);
    CheckTgaPointers(facts_, walked, out);
    CheckTgaPackets(facts_, bytes_, out);
  }

 private:
  // Held by reference and read in both OwnSize and Check, so the FileBytes must outlive this
  // object.
  FileBytes& bytes_;
  Facts facts_;
};

}  // namespace

std::span<const Rule> TgaRules() {
  return RULES;
}

std::unique_ptr<FormatRules> StartTgaRules(FileBytes& bytes,
                                           const std::optional<PictureFacts>& picture) {
  return std::make_unique<TgaFormatRules>(bytes, picture);
}

}  // namespace zda::dump
