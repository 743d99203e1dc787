/*
 * Reads an examined file's picture header and decodes its pixels, but only when the analysed block
 * shows that the analysis got through the whole header. The block's items settle the format first;
 * the header is then read again from the file and has to be of that same format. Bytes come
 * through the open the examination already holds, or through a fresh one by path. AddPicture runs
 * these steps in order and leaves result.picture empty as soon as one of them gives nothing.
 */
#include "picture.h"

#include <string_view>

#include "examine.h"
#include "host/picture/byte_source.h"
#include "host/system/arguments.h"
#include "picture_rules.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

// Which format the shown block describes, and whether it got as far as the header's last field:
// only then do the header's bytes mean what the analysis read in them.
std::optional<picture::PictureFormat> FormatWithHeader(std::span<const std::uint8_t> block) {
  // The item of the last header word stands for the whole header: a block cut short before it
  // gives no format.
  const std::string_view sunLast = SUN_RASTER_WORDS[std::size(SUN_RASTER_WORDS) - 1].name;
  bool tga = false;
  bool sun = false;
  bool headerRead = false;
  (void)WalkBlock(block, [&](const Item& item, int) {
    // After the header's last field the rest of the block is passed over, so a later item cannot
    // change the answer.
    if (item.levelMark || headerRead) return;
    const std::string_view name = NameInBlock(block, item);
    // A TGA block is known by a heading at level 1, a Sun raster block by the name of its first
    // header field.
    if (item.level == 1 && name == tga_names::FILE_HEADER) tga = true;
    if (item.level != LEVEL_FIELD) return;
    if (name == SUN_RASTER_WORDS[0].name) sun = true;
    headerRead = (tga && name == tga_names::IMAGE_DESCRIPTOR) || (sun && name == sunLast);
  });
  if (!headerRead) return std::nullopt;
  return tga ? picture::PictureFormat::Tga : picture::PictureFormat::SunRaster;
}

// The file's bytes through the examination's one open of it, as the decoder reads them.
class ExaminedSource final : public picture::ByteSource {
 public:
  ExaminedSource(FileBytes& bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
  [[nodiscard]] std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return bytes_.ReadAt(offset, out);
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }

 private:
  FileBytes& bytes_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<picture::ByteSource> PictureSourceOf(const FileResult& result) {
  if (!result.bytes) return picture::FileSource::Open(ArgumentPath(result.readFrom));
  const std::optional<std::uint64_t> size = result.bytes->Size();
  // An open file whose size cannot be told gives no source, since a source has to answer Size().
  if (!size) return nullptr;
  // The source refers to result.bytes without owning it, so it must not outlive the result's open
  // file.
  return std::make_unique<ExaminedSource>(*result.bytes, *size);
}

namespace {

std::optional<picture::PictureHeader> HeaderFrom(const FileResult& result,
                                                 picture::ByteSource& source) {
  const std::optional<picture::PictureFormat> format = FormatWithHeader(ShownBlock(result));
  if (!format) return std::nullopt;
  std::optional<picture::PictureHeader> header = picture::ReadPictureHeader(source);
  // The file changed since it was analysed: its bytes no longer say what the analysis read.
  if (header && header->format != *format) return std::nullopt;
  return header;
}

}  // namespace

std::optional<picture::PictureHeader> PictureHeaderOf(const FileResult& result) {
  const std::unique_ptr<picture::ByteSource> source = PictureSourceOf(result);
  if (!source) return std::nullopt;
  return HeaderFrom(result, *source);
}

std::optional<picture::PictureHeader> PictureHeaderOf(const FileResult& result,
                                                      picture::ByteSource& source) {
  return HeaderFrom(result, source);
}

void AddPicture(FileResult& result, PictureFor purpose, const picture::RowSink& sink) {
  // An earlier picture goes first, so that each early return below leaves none rather than a stale
  // one.
  result.picture.reset();
  const std::unique_ptr<picture::ByteSource> source = PictureSourceOf(result);
  if (!source) return;
  const std::optional<picture::PictureHeader> header = HeaderFrom(result, *source);
  if (!header) return;
  if (purpose == PictureFor::RULES && !PixelRulesApply(result, *header)) return;
  picture::PictureDecoder decoder(*header, *source);
  // result.picture is filled only once Decode returns, so a sink called during the decoding still
  // sees it empty.
  result.picture = PictureFacts{*header, decoder.Decode(sink)};
}

std::string_view AlphaName(picture::AlphaSummary alpha) {
  switch (alpha) {
    case picture::AlphaSummary::None:
      return "none";
    case picture::AlphaSummary::AllOpaque:
      return "all-opaque";
    case picture::AlphaSummary::AllTransparent:
      return "all-transparent";
    case picture::AlphaSummary::Mixed:
      return "mixed";
  }
  return "none";
}

std::string_view StopReasonName(picture::StopReason reason) {
  switch (reason) {
    case picture::StopReason::Complete:
      return "complete";
    case picture::StopReason::FileEnds:
      return "file-ends";
    case picture::StopReason::PacketCrossesImageEnd:
      return "packet-crosses-image-end";
    case picture::StopReason::NotDecoded:
      return "not-decoded";
    case picture::StopReason::OverLimits:
      return "over-limits";
  }
  return "not-decoded";
}

}  // namespace zda::dump
