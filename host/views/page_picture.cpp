/*
 * Decodes a picture once and keeps two results: a JSON description and a reduced copy of the
 * pixels as raw bytes. MakePagePicture reads the header, picks a step with PreviewStep, and lets
 * the decoder feed its rows to a PreviewSampler. Only after decoding does it write the stop place,
 * the layout and the checkpoints, which come from the finished decoder. The Write helpers append
 * to an object already open, so each starts with a comma and needs a member before it.
 */
#include "page_picture.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "host/picture/byte_source.h"
#include "host/picture/picture_decoder.h"
#include "host/picture/picture_header.h"

namespace zda::dump {

namespace {

using picture::AlphaSummary;
using picture::StopReason;

// These names are values in the page's JSON, so changing one changes what the page's script
// receives. The return after the switch serves a value outside the enumeration.
const char* StopName(StopReason reason) {
  switch (reason) {
    case StopReason::Complete:
      return "complete";
    case StopReason::FileEnds:
      return "file-ends";
    case StopReason::PacketCrossesImageEnd:
      return "packet-crosses-image-end";
    case StopReason::NotDecoded:
      return "not-decoded";
    case StopReason::OverLimits:
      return "over-limits";
  }
  return "complete";
}

const char* AlphaName(AlphaSummary alpha) {
  switch (alpha) {
    case AlphaSummary::None:
      return "none";
    case AlphaSummary::AllOpaque:
      return "opaque";
    case AlphaSummary::AllTransparent:
      return "transparent";
    case AlphaSummary::Mixed:
      return "mixed";
  }
  return "none";
}

// The decoder's sentences are plain ASCII; quotes and backslashes are escaped all the same.
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char character : text) {
    if (character == '"' || character == '\\') quoted += '\\';
    quoted += character;
  }
  return quoted + "\"";
}

// The preview as the rows come: the top left pixel of every step x step square.
class PreviewSampler {
 public:
  // Sizes are rounded up so that a partial square at the right or bottom edge still gives a pixel:
  // width 10 at step 4 makes 3 columns, taken from x = 0, 4 and 8.
  PreviewSampler(std::uint32_t width, std::uint32_t height, std::uint32_t step)
      : step_(step),
        width_((width + step - 1) / step),
        height_((height + step - 1) / step),
        pixels_(std::size_t{width_} * height_) {}

  // Rows are placed by displayRow, so they may come in any order, but displayRow must be below the
  // height given to the constructor. A row that never comes leaves its pixels at their initial
  // value. The last column read is (width_ - 1) * step_, which is always inside a row of the full
  // width.
  void Take(const picture::PictureRow& row) {
    if (row.displayRow % step_ != 0) return;
    picture::Rgba* out = &pixels_[std::size_t{row.displayRow / step_} * width_];
    for (std::uint32_t x = 0; x < width_; ++x) out[x] = row.pixels[std::size_t{x} * step_];
  }

  // The alpha choice must match the "channels" member of the JSON, since the bytes carry no mark
  // of their own layout.
  [[nodiscard]] std::string Bytes(bool withAlpha) const {
    std::string bytes;
    bytes.reserve(pixels_.size() * (withAlpha ? 4 : 3));
    for (const picture::Rgba& pixel : pixels_) {
      bytes += static_cast<char>(pixel.r);
      bytes += static_cast<char>(pixel.g);
      bytes += static_cast<char>(pixel.b);
      if (withAlpha) bytes += static_cast<char>(pixel.a);
    }
    return bytes;
  }

  [[nodiscard]] std::uint32_t Width() const { return width_; }
  [[nodiscard]] std::uint32_t Height() const { return height_; }

 private:
  std::uint32_t step_, width_, height_;
  std::vector<picture::Rgba> pixels_;
};

void WriteLayout(std::ostream& out, const picture::PictureLayout& layout) {
  out << ",\"dataOffset\":" << layout.dataOffset << ",\"rowBytes\":" << layout.rowBytes
      << ",\"bytesPerPixel\":" << layout.bytesPerPixel
      << ",\"runLength\":" << (layout.runLength ? "true" : "false")
      << ",\"topOrigin\":" << (layout.topOrigin ? "true" : "false")
      << ",\"rightToLeft\":" << (layout.rightToLeft ? "true" : "false")
      << ",\"interleave\":" << layout.interleave << ",\"map\":";
  // "map" is the last member, so the null can end the layout early.
  if (!layout.mapped) {
    out << "null";
    return;
  }
  out << "{\"offset\":" << layout.mapOffset << ",\"first\":" << layout.firstEntry
      << ",\"entries\":" << layout.mapEntries << ",\"entryBytes\":" << layout.entryBytes << "}";
}

void WriteStop(std::ostream& out, const picture::StopPlace& stop) {
  out << ",\"stop\":{\"reason\":\"" << StopName(stop.reason)
      << "\",\"detail\":" << JsonString(stop.detail) << ",\"offset\":" << stop.offset
      << ",\"storedRow\":" << stop.storedRow << ",\"column\":" << stop.column
      << ",\"inPacket\":" << (stop.inPacket ? "true" : "false")
      << ",\"packet\":" << stop.packetNumber << "}";
}

// Five numbers a checkpoint: offset, remaining, run (0 or 1), packet offset, next packet number.
void WriteCheckpoints(std::ostream& out, picture::PictureDecoder& decoder) {
  // The rows form one flat array, so checkpoint n starts at index 5 * n.
  out << ",\"stride\":" << decoder.CheckpointStride() << ",\"rows\":[";
  bool first = true;
  for (const picture::RowCheckpoint& at : decoder.Checkpoints()) {
    out << (first ? "" : ",") << at.offset << ',' << at.remaining << ',' << (at.run ? 1 : 0) << ','
        << at.packetOffset << ',' << at.packetNumber;
    first = false;
  }
  out << ']';
}

}  // namespace

// Starts from the square root of the excess and steps up until the rounded-up sizes fit. For 4097
// x 4097 and 1,048,576 pixels the root gives 4, but 1025 x 1025 is 1,050,625, too many; step 5
// gives 820 x 820 and is returned.
std::uint32_t PreviewStep(std::uint32_t width, std::uint32_t height, std::uint64_t maxPixels) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // A limit of 0 must leave here: it would divide by zero below, and no step could ever fit it.
  if (pixels <= maxPixels || maxPixels == 0) return 1;
  // No smaller step fits: ceil(w / k) x ceil(h / k) >= w x h / k^2.
  auto step = static_cast<std::uint64_t>(
      std::sqrt(static_cast<double>(pixels) / static_cast<double>(maxPixels)));
  step = std::max<std::uint64_t>(step, 1);
  // k is 64 bits wide, which keeps the sums and the product from wrapping at 32.
  const auto fits = [&](std::uint64_t k) {
    return ((width + k - 1) / k) * ((height + k - 1) / k) <= maxPixels;
  };
  while (!fits(step)) ++step;
  while (step > 1 && fits(step - 1)) --step;
  // A step equal to the longer side gives a single pixel, which fits, so the result never exceeds
  // that side and the cast loses nothing.
  return static_cast<std::uint32_t>(step);
}

PagePicture MakePagePicture(picture::ByteSource& source) {
  PagePicture page;
  const auto header = picture::ReadPictureHeader(source);
  // Without a readable header the page keeps shown false and both strings empty.
  if (!header) return page;
  const std::uint32_t step = PreviewStep(header->width, header->height, PAGE_PREVIEW_PIXELS);
  // The step bounds this allocation to PAGE_PREVIEW_PIXELS, however large the sizes the header
  // claims.
  PreviewSampler sampler(header->width, header->height, step);
  picture::PictureDecoder decoder(*header, source);
  const picture::PictureSummary summary =
      decoder.Decode([&](const picture::PictureRow& row) { sampler.Take(row); });
  // For these two reasons the JSON ends after "stop", with no layout, rows or preview. A picture
  // that broke off midway counts as decoded and shows what it has.
  const bool decoded = summary.stop.reason != StopReason::NotDecoded &&
                       summary.stop.reason != StopReason::OverLimits;
  // Alpha is dropped when it is absent or opaque throughout, which saves a quarter of the
  // preview's bytes.
  const bool withAlpha =
      summary.alpha == AlphaSummary::Mixed || summary.alpha == AlphaSummary::AllTransparent;
  std::ostringstream json;
  json << "{\"format\":\"" << (header->format == picture::PictureFormat::Tga ? "tga" : "sun-raster")
       << "\",\"width\":" << header->width << ",\"height\":" << header->height
       << ",\"needed\":" << summary.pixelsNeeded << ",\"decoded\":" << summary.pixelsDecoded
       << ",\"alpha\":\"" << AlphaName(summary.alpha) << '"';
  WriteStop(json, summary.stop);
  if (decoded) {
    WriteLayout(json, decoder.Layout());
    WriteCheckpoints(json, decoder);
    json << ",\"preview\":{\"width\":" << sampler.Width() << ",\"height\":" << sampler.Height()
         << ",\"step\":" << step << ",\"channels\":" << (withAlpha ? 4 : 3) << "}";
    page.preview = sampler.Bytes(withAlpha);
  }
  json << '}';
  page.json = json.str();
  // Set even when nothing was decoded, so that the page can still give the stop reason.
  page.shown = true;
  return page;
}

}  // namespace zda::dump
