// What a file is, in the few words a person or a catalogue wants beside a verdict, as file(1)
// gives them: the format and its version, the size in pixels, the depth and the compression.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "examine.h"

namespace zda::dump {

struct ImageFacts {
  std::string format;         // "TGA" or "Sun raster"
  std::string formatVersion;  // TGA: "2.0" or "original"; Sun raster: its type, "RT_STANDARD"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;  // bits a pixel, as the header says
  std::string compression;  // "none" or "rle"
};

// The facts of a file whose header the analysis read (a failure's too, when it got that far);
// nothing for a file not taken for either format or whose bytes changed since.
std::optional<ImageFacts> ImageFactsOf(const FileResult& result);

// "TGA 2.0, 640 x 480, 24 bits, RLE": the facts as the summary line of --check writes them.
std::string ImageFactsText(const ImageFacts& facts);

}  // namespace zda::dump
