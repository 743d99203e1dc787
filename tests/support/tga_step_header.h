// The header record the TGA steps after the header are given, made from the fields a test wrote
// into its file, so that a step can run on its own without the header step before it.
#pragma once

#include <cstdint>

#include "support/tga_builder.h"
#include "tga/tga_layout.h"

namespace zda::test {

// As ReadTgaHeader fills it: the 16-bit fields that count (colour map length, width, height)
// read as signed.
inline TgaHeader StepHeader(const TgaHeaderFields& fields) {
  TgaHeader header{};
  header.idLength = fields.idLength;
  header.colorMapType = fields.colorMapType;
  header.imageType = fields.imageType;
  header.firstEntryIndex = fields.firstEntryIndex;
  header.colorMapLength = static_cast<std::int16_t>(fields.colorMapLength);
  header.colorMapEntrySize = fields.colorMapEntrySize;
  header.xOrigin = fields.xOrigin;
  header.yOrigin = fields.yOrigin;
  header.width = static_cast<std::int16_t>(fields.width);
  header.height = static_cast<std::int16_t>(fields.height);
  header.pixelDepth = fields.pixelDepth;
  header.imageDescriptor = fields.imageDescriptor;
  return header;
}

}  // namespace zda::test
