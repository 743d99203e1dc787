// What the first bytes of a file say when read as a TGA header. The plug-in knows a TGA file only
// by its ".tga" name; a file under another name (".targa", ".icb", ".vda", none) that reads as a
// sound header earns the user a hint on how to analyse it anyway. A guess, worded as one: the
// analysis itself stays the plug-in's.
#pragma once

#include <cstdint>
#include <optional>

#include "file_bytes.h"

namespace zda::dump {

struct TgaLook {
  std::uint32_t imageType = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pixelDepth = 0;
  bool footer = false;  // the file ends in a TGA 2.0 footer
};

// The header's look when the first 18 bytes read as a plausible TGA header whose image data fits
// the file, or when the file ends in a TGA 2.0 footer; empty otherwise.
std::optional<TgaLook> LookAsTga(FileBytes& file);

}  // namespace zda::dump
