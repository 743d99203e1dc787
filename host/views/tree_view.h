// The text view of one file: a header line, one line per item indented by its depth with its
// offset and size in hexadecimal and decimal and its value, the item's texts under it, then the
// coverage of the file and the plug-in's report. Lines are written as the block is read, in columns
// sized by the walk that checked the block.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "host/model/block_decoder.h"
#include "host/model/examine.h"

namespace zda::dump {

// At most this many characters of character data are shown, and this many bytes of other data.
inline constexpr std::size_t SHOWN_CHARACTERS = 48;
inline constexpr std::size_t SHOWN_BYTES = 16;

// The value as shown after its item's name: numbers in decimal and hexadecimal, character data
// quoted, other bytes in hexadecimal; long values cut with a marker.
std::string FormatValue(const ItemValue& value, std::optional<std::uint32_t> size, bool colour);

void WriteTree(const FileResult& result, bool colour, std::ostream& out);
// The same text in one string, for a small file.
std::string RenderTree(const FileResult& result, bool colour);

// The name the probe answer stands for: "not supported", "Sun raster" or "TGA".
std::string ProbeName(std::uint32_t probe);

}  // namespace zda::dump
