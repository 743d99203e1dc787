// The picture of an examined file: what the decoder makes of its image data, read from the file
// once the analysis (or the items it read before it failed) got past the header, so that the views
// and the rules that need the pixels judge the same decoding.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/picture/byte_source.h"
#include "host/picture/picture_decoder.h"
#include "host/picture/picture_header.h"

namespace zda::dump {

struct FileResult;

struct PictureFacts {
  picture::PictureHeader header;
  picture::PictureSummary summary;

  [[nodiscard]] bool Complete() const {
    return summary.pixelsNeeded != 0 && summary.pixelsDecoded == summary.pixelsNeeded;
  }
};

// What the picture is decoded for: the views always show it; --check decodes only the files a rule
// of the pixels could judge, and leaves the others as cheap as before.
enum class PictureFor : std::uint8_t { VIEWS, RULES };

// The header of the file's picture, read from the file the result was read from, when the block
// shown for it (the analysis's, or the items read before a failure) holds the whole header of the
// format the analysis found; nothing otherwise.
std::optional<picture::PictureHeader> PictureHeaderOf(const FileResult& result);
// The same, read from a source of the file's bytes the caller holds.
std::optional<picture::PictureHeader> PictureHeaderOf(const FileResult& result,
                                                      picture::ByteSource& source);

// The bytes of the file the result was read from, for a decoder: through the examination's one
// open of the file where it has one. Null when the file cannot be opened.
std::unique_ptr<picture::ByteSource> PictureSourceOf(const FileResult& result);

// Decodes the picture into result.picture, handing each row to sink as it is made. Leaves it empty
// when the header is not known, the file cannot be read, or (for RULES) no rule needs the pixels.
void AddPicture(FileResult& result, PictureFor purpose = PictureFor::VIEWS,
                const picture::RowSink& sink = {});

// The stable names the tree and --json give the summary's values.
std::string_view AlphaName(picture::AlphaSummary alpha);
std::string_view StopReasonName(picture::StopReason reason);

}  // namespace zda::dump
