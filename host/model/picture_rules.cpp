/*
 * Turns a decoded picture's summary into findings, and tells beforehand whether decoding could
 * yield one. PixelRulesApply looks at the header and at how the analysis ended; AddPictureFindings
 * and DecodedSizeFinding then judge the picture left in result.picture. The TGA rules need a file
 * that succeeded, the Sun raster rule one that failed. The gate and the finding functions share
 * the same small predicates, and a new rule's condition has to be in both, or AddPicture leaves
 * its files undecoded for RULES.
 */
#include "picture_rules.h"

#include <cstring>
#include <string>

#include "examine.h"
#include "host/system/text_encoding.h"
#include "rules.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

// Where the header keeps the fields the findings point at.
constexpr std::uint64_t TGA_PIXEL_DEPTH_AT = 16;
constexpr std::uint64_t TGA_DESCRIPTOR_AT = 17;
constexpr std::uint64_t SUN_LENGTH_AT = 4 * SUN_RASTER_WORD_SIZE;

// The severity comes from the rule table, so the id has to match a row; an unknown id would keep
// Finding's default. A size is kept only with an offset.
Finding RuleFinding(std::string_view id, std::string text, std::optional<std::uint64_t> offset,
                    std::uint64_t size) {
  Finding finding;
  finding.id = std::string(id);
  for (const Rule& rule : CheckRules()) {
    if (id == rule.id) finding.severity = rule.severity;
  }
  finding.text = std::move(text);
  finding.offset = offset;
  finding.size = offset ? size : 0;
  return finding;
}

// With the run-length bit cleared, types 2 and 10 both give 2, so the rules need not tell packed
// files from plain ones.
unsigned TgaBaseType(const picture::TgaPictureFields& tga) {
  return tga.imageType & ~unsigned{TGA_TYPE_RLE_BIT};
}

bool TgaMapped(const picture::TgaPictureFields& tga) {
  return TgaBaseType(tga) == 1 && tga.colorMapType != 0;
}

// Attributes Type 3 is alpha, 4 pre-multiplied alpha; where the extension area gives one, it
// speaks for the attribute bits.
bool AttributesTypeSaysAlpha(const picture::TgaPictureFields& tga) {
  return tga.hasAttributesType && (tga.attributesType == 3 || tga.attributesType == 4);
}

// An Attributes Type from 0 to 4 settles the matter alone: type 2 with 8 attribute bits is not
// alpha. A larger value, or none, leaves it to the attribute bits of the descriptor.
bool TgaSaysAlpha(const picture::TgaPictureFields& tga) {
  if (tga.hasAttributesType && tga.attributesType <= 4) return AttributesTypeSaysAlpha(tga);
  return (tga.descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS) != 0;
}

bool TgaTrueColour32(const picture::TgaPictureFields& tga) {
  return TgaBaseType(tga) == 2 && tga.pixelDepth == 32;
}

// The plug-in's failure for a run-length Sun raster file whose Length is the decoded image's
// size: the image data, taken at that size, runs past the end of the file.
bool LengthHoldsDecodedSize(const FileResult& result, const picture::PictureHeader& header) {
  if (result.analysis.success || !result.diagnosis) return false;
  if (header.format != picture::PictureFormat::SunRaster) return false;
  if (header.sun.type != RT_BYTE_ENCODED) return false;
  const Reason& reason = result.diagnosis->failure.reason;
  if (reason.id != ReasonId::LARGER_THAN_FILE || reason.structure == nullptr ||
      std::strcmp(reason.structure, IMAGE_DATA_NAME) != 0) {
    return false;
  }
  // Rows are padded to 16 bits: 3 pixels of 24 bits are 72 bits, and (72 + 15) / 16 * 2 gives 10
  // bytes, not 9.
  const std::uint64_t row = (std::uint64_t{header.width} * header.sun.depth + 15) / 16 * 2;
  return reason.offset == header.sun.imageDataOffset && row * header.height == reason.size;
}

void AddMapFinding(const PictureFacts& facts, std::vector<Finding>& findings) {
  const picture::TgaPictureFields& tga = facts.header.tga;
  const picture::OutsideMap& outside = facts.summary.outsideMap;
  if (!TgaMapped(tga) || outside.count == 0) return;
  const std::uint64_t first = tga.firstEntryIndex;
  // An empty map has its own wording, as first + 0 - 1 names no entry; a map of 4 entries from 16
  // reads "16 to 19".
  const std::string entries = tga.colorMapLength == 0
                                  ? "the map holds no entries"
                                  : "the map holds entries " + std::to_string(first) + " to " +
                                        std::to_string(first + tga.colorMapLength - 1);
  const std::string count =
      outside.count == 1 ? "a pixel stores a colour-map index"
                         : std::to_string(outside.count) + " pixels store colour-map indices";
  findings.push_back(RuleFinding("tga-color-index-past-map",
                                 count + " outside the map (" + entries + ")", outside.firstOffset,
                                 tga.pixelDepth == 16 ? 2 : 1));
}

void AddAlphaFindings(const PictureFacts& facts, std::vector<Finding>& findings) {
  const picture::TgaPictureFields& tga = facts.header.tga;
  // Both findings speak of every pixel, so a picture decoded in part proves neither. The map
  // finding needs no such check, since one index outside the map is enough.
  if (!facts.Complete()) return;
  const picture::AlphaSummary alpha = facts.summary.alpha;
  if (alpha == picture::AlphaSummary::AllTransparent && TgaSaysAlpha(tga)) {
    // The finding points at the descriptor byte only when its bits are what claims alpha; an
    // Attributes Type from the extension area is named in the text, without an offset.
    if (AttributesTypeSaysAlpha(tga)) {
      findings.push_back(RuleFinding(
          "tga-alpha-all-zero",
          "every pixel's alpha is 0, so the picture shows invisible, though the extension area's "
          "Attributes Type " +
              std::to_string(tga.attributesType) + " says the attribute bits hold alpha",
          std::nullopt, 0));
    } else {
      findings.push_back(RuleFinding(
          "tga-alpha-all-zero",
          "every pixel's alpha is 0, so the picture shows invisible, though the Image Descriptor "
          "gives " +
              std::to_string(tga.descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS) + " attribute bits",
          TGA_DESCRIPTOR_AT, 1));
    }
  }
  if (alpha == picture::AlphaSummary::AllOpaque && TgaTrueColour32(tga)) {
    findings.push_back(RuleFinding("tga-alpha-unused",
                                   "every 32-bit pixel's alpha is 255: the fourth byte of each "
                                   "pixel changes nothing, and 24 bits would hold the picture",
                                   TGA_PIXEL_DEPTH_AT, 1));
  }
}

}  // namespace

bool PixelRulesApply(const FileResult& result, const picture::PictureHeader& header) {
  if (header.format == picture::PictureFormat::SunRaster) {
    return LengthHoldsDecodedSize(result, header);
  }
  if (!result.Succeeded()) return false;
  const picture::TgaPictureFields& tga = header.tga;
  // One test for each TGA finding: the index outside the map, the all-transparent alpha and the
  // unused fourth byte, in that order.
  return TgaMapped(tga) || TgaSaysAlpha(tga) || TgaTrueColour32(tga);
}

void AddPictureFindings(const FileResult& result, std::vector<Finding>& findings) {
  if (!result.picture || !result.Succeeded()) return;
  if (result.picture->header.format != picture::PictureFormat::Tga) return;
  AddMapFinding(*result.picture, findings);
  AddAlphaFindings(*result.picture, findings);
}

std::optional<Finding> DecodedSizeFinding(const FileResult& result) {
  if (!result.picture || !result.picture->Complete()) return std::nullopt;
  const picture::PictureHeader& header = result.picture->header;
  // This also establishes that result.diagnosis is set, which the lines below dereference.
  if (!LengthHoldsDecodedSize(result, header)) return std::nullopt;
  const Reason& reason = result.diagnosis->failure.reason;
  return RuleFinding(
      "ras-length-holds-decoded-size",
      "Length " + std::to_string(reason.size) +
          " is the size of the decoded image, not of its run-length data, which decodes every "
          "pixel before the file ends; the plug-in fails the file: " +
          Cp932ToUtf8Lossy(result.diagnosis->text),
      SUN_LENGTH_AT, SUN_RASTER_WORD_SIZE);
}

}  // namespace zda::dump
