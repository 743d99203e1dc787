/*
 * Collects decoded rows in a full-size RGBA buffer and compresses it in one call. Rows never put
 * keep kNotDecodedColour, so a picture that broke off still encodes at full size.
 */
#include "png_picture.h"

#include <algorithm>
#include <climits>

#include <stb/stb_image_write.h>

namespace zda::dump {

namespace {

constexpr int RGBA_CHANNELS = 4;

// Called by stb with successive pieces of the file; context is the string Encode passes.
void Append(void* context, void* data, int size) {
  if (size <= 0) return;
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

PngPicture::PngPicture(std::uint32_t width, std::uint32_t height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(std::uint64_t{width} * height), picture::kNotDecodedColour) {
}

// A row outside the picture or of another width is ignored, which keeps the copy inside the
// buffer.
void PngPicture::Put(const picture::PictureRow& row) {
  if (row.displayRow >= height_ || row.pixels.size() != width_) return;
  std::copy(row.pixels.begin(), row.pixels.end(),
            pixels_.begin() + static_cast<std::ptrdiff_t>(std::size_t{row.displayRow} * width_));
}

std::string PngPicture::Encode() const {
  std::string png;
  // stb counts in int: a row's bytes must fit one.
  if (width_ == 0 || height_ == 0 || width_ > INT_MAX / RGBA_CHANNELS ||
      height_ > static_cast<std::uint32_t>(INT_MAX)) {
    return png;
  }
  const int width = static_cast<int>(width_);
  if (stbi_write_png_to_func(Append, &png, width, static_cast<int>(height_), RGBA_CHANNELS,
                             pixels_.data(), width * RGBA_CHANNELS) == 0) {
    // Drops any bytes already appended, so a failure never returns a partial file.
    png.clear();
  }
  return png;
}

}  // namespace zda::dump
