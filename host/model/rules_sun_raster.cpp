// The rules of Sun raster files: the header's words against the defined sets, and the length of
// an uncompressed image against its rows.
#include <limits>

#include "format_rules.h"
#include "sunraster/sun_raster_layout.h"

namespace zda::dump {

namespace {

// Judges a Sun raster header by the words found in the analysed-data block. StartSunRasterRules
// hands out a SunRasterFormatRules, whose Visit copies fields into a Facts record while the block
// is walked. Found and Check read that record, so they mean something only after the items have
// been visited. CheckSunRaster then compares the stored values with the defined sets and with each
// other, without reading the file's bytes.
constexpr Rule RULES[] = {
    {"ras-type-undefined", Severity::FAIL, "Sun raster",
     "Type is none of the defined types (0-5, 0xFFFF) (ImageMagick and Pillow refuse such a file)"},
    {"ras-map-type-undefined", Severity::FAIL, "Sun raster",
     "Maptype is none of 0, 1, 2 (ImageMagick refuses such a file)"},
    {"ras-depth-undefined", Severity::WARN, "Sun raster", "Depth is none of 1, 8, 24, 32"},
    {"ras-length-mismatch", Severity::WARN, "Sun raster",
     "Length (not 0) of an uncompressed image (type 0, 1, 3) is not Height x rows of Width x "
     "Depth bits rounded up to 16 bits"},
    {"ras-length-holds-decoded-size", Severity::WARN, "Sun raster",
     "Length of a run-length image holds the decoded size, which the plug-in fails, yet the data "
     "decodes the whole image before the file ends"},
};

// The name of a header word, as the plug-in writes it.
consteval const char* WordName(std::uint32_t SunRasterHeader::*field) {
  for (const SunRasterWord& word : SUN_RASTER_WORDS) {
    if (word.field == field) return word.name;
  }
  // A member passed to WordName needs an entry in SUN_RASTER_WORDS: Visit compares the result with
  // a string_view, which must not be built from null.
  return nullptr;
}

// Whether a code is one the format defines: one the plug-in has words for.
bool Defined(std::uint64_t code, std::span<const SunRasterCodeText> texts) {
  for (const SunRasterCodeText& text : texts) {
    if (text.code == code) return true;
  }
  return false;
}

// An empty optional means the walk met no such field; a rule that needs it then stays silent
// instead of assuming zero.
struct Facts {
  bool sunRaster = false;
  std::optional<Field> rasWidth, rasHeight, rasDepth, rasLength, rasType, rasMapType;
};

constexpr FieldSlot<Facts> SLOTS[] = {
    {WordName(&SunRasterHeader::width), &Facts::rasWidth},
    {WordName(&SunRasterHeader::height), &Facts::rasHeight},
    {WordName(&SunRasterHeader::depth), &Facts::rasDepth},
    {WordName(&SunRasterHeader::length), &Facts::rasLength},
    {WordName(&SunRasterHeader::type), &Facts::rasType},
    {WordName(&SunRasterHeader::mapType), &Facts::rasMapType},
};

// The first three checks are independent, so one file can get several findings. The length check
// comes last because it returns early; a check added below it would be skipped for run-length
// images.
void CheckSunRaster(const Facts& facts, Findings& out) {
  if (facts.rasType && !Defined(facts.rasType->value, RASTER_TYPE_TEXTS)) {
    out.AddAt(
        "ras-type-undefined",
        "Type " + Number(facts.rasType->value) + " is none of the defined types (0-5, 0xFFFF)",
        *facts.rasType);
  }
  if (facts.rasMapType && !Defined(facts.rasMapType->value, RASTER_MAP_TYPE_TEXTS)) {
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
      !facts.rasDepth || facts.rasLength->value == 0 ||
      !OneOf(facts.rasType->value, {RT_OLD, RT_STANDARD, RT_FORMAT_RGB})) {
    return;
  }
  // Rows are padded to 16 bits. The words are 32-bit, so a row fits in 64 bits; the whole image
  // may not, and then it cannot equal a 32-bit Length either.
  const std::uint64_t row = (facts.rasWidth->value * facts.rasDepth->value + 15) / 16 * 2;
  const std::uint64_t rows = facts.rasHeight->value;
  // Zero Width or Depth makes row 0, which must not be divided by; the product is then 0 and
  // differs from the non-zero Length, so it is reported. Otherwise the division proves that the
  // product fits before it is computed.
  const bool fits = row == 0 || rows <= std::numeric_limits<std::uint64_t>::max() / row;
  // Width 3 and Depth 24 are 72 bits, so row is (72 + 15) / 16 * 2 = 10 bytes. With Height 4 a
  // Length of 40 passes, while the unpadded 36 is reported.
  if (fits && row * rows == facts.rasLength->value) return;
  out.AddAt("ras-length-mismatch",
            "Length is " + Number(facts.rasLength->value) + ", but " + Number(rows) + " rows of " +
                Number(facts.rasWidth->value) + " x " + Number(facts.rasDepth->value) +
                " bits take " + (fits ? Number(row * rows) : std::string("more than 2^64")) +
                " bytes",
            *facts.rasLength);
}

class SunRasterFormatRules : public FormatRules {
 public:
  void Visit(const Item& item, std::string_view name) override {
    if (!IsField(item)) return;
    // The presence of the magic field marks the block as Sun raster; its value is not compared
    // here.
    if (name == WordName(&SunRasterHeader::magic)) facts_.sunRaster = true;
    TakeField<Facts>(facts_, SLOTS, item, name);
  }

  bool Found() const override { return facts_.sunRaster; }

  void Check(const WalkedBlock& walked, Findings& out) override {
    (void)walked;
    CheckSunRaster(facts_, out);
  }

 private:
  Facts facts_;
};

}  // namespace

std::span<const Rule> SunRasterRules() {
  return RULES;
}

std::unique_ptr<FormatRules> StartSunRasterRules(FileBytes& bytes,
                                                 const std::optional<PictureFacts>& picture) {
  (void)bytes;
  (void)picture;
  return std::make_unique<SunRasterFormatRules>();
}

}  // namespace zda::dump
