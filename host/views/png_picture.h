// A decoded picture written as PNG: the rows as the decoder hands them over, placed on screen,
// then compressed in one piece by stb_image_write, which takes a whole picture, never a stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/picture_decoder.h"

namespace zda::dump {

// The largest picture written, in pixels: 256 MiB of RGBA held while the PNG is made, and as much
// again for the compressor's copies.
inline constexpr std::uint64_t PNG_MAX_PIXELS = std::uint64_t{1} << 26;

class PngPicture {
 public:
  // A picture of width x height pixels, every one of them transparent until a row sets it.
  PngPicture(std::uint32_t width, std::uint32_t height);

  void Put(const picture::PictureRow& row);
  // The PNG file's bytes; empty when the encoder fails.
  [[nodiscard]] std::string Encode() const;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<picture::Rgba> pixels_;
};

}  // namespace zda::dump
