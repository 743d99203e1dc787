// The picture a page shows beside its tree and hex view: the file's pixels as zda-dump's decoder
// makes them, scaled down to a preview a page can carry, and what the page's script needs to find
// the bytes behind any pixel (where and how the image data lies, and the run-length stream's state
// at the start of each row), never a table a pixel.
#pragma once

#include <cstdint>
#include <string>

#include "host/picture/byte_source.h"

namespace zda::dump {

// A preview holds at most this many pixels: a 4,096 x 4,096 picture shows one pixel in four each
// way, and its page stays under 8 MB.
inline constexpr std::uint64_t PAGE_PREVIEW_PIXELS = 1024 * 1024;

// The smallest step (one pixel in `step` each way, the top left one of each square) whose preview
// of a width x height picture holds at most maxPixels.
[[nodiscard]] std::uint32_t PreviewStep(std::uint32_t width, std::uint32_t height,
                                        std::uint64_t maxPixels);

struct PagePicture {
  bool shown = false;
  std::string json;     // the picture's description, for the page's script
  std::string preview;  // the preview's pixels, rows top to bottom: RGB, or RGBA where alpha varies
};

// Decodes the picture in source's bytes, as far as they go.
[[nodiscard]] PagePicture MakePagePicture(picture::ByteSource& source);

}  // namespace zda::dump
