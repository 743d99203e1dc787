// The layout of a Sun raster file and the texts that name its parts: a header of eight 32-bit
// words (big-endian by definition, little-endian when the magic number is stored byte-swapped),
// an optional colour map, the image data, and whatever follows as "Unkown Data".
#pragma once

#include <cstdint>

namespace zda {

inline constexpr std::uint32_t SUN_RASTER_HEADER_SIZE = 32;

// The magic number 0x59A66A95 as stored big-endian and little-endian.
inline constexpr std::uint8_t SUN_RASTER_MAGIC_BE[4] = {0x59, 0xA6, 0x6A, 0x95};
inline constexpr std::uint8_t SUN_RASTER_MAGIC_LE[4] = {0x95, 0x6A, 0xA6, 0x59};
inline constexpr std::uint32_t SUN_RASTER_WORD_SIZE = 4;

// The header words in file order, each as decoded from the file's byte order.
struct SunRasterHeader {
  std::uint32_t magic;      // 0x59A66A95
  std::uint32_t width;      // pixels per row
  std::uint32_t height;     // rows
  std::uint32_t depth;      // bits per pixel
  std::uint32_t length;     // image data bytes; 0 (or negative as signed) when not given
  std::uint32_t type;       // raster type, RT_*
  std::uint32_t mapType;    // colour map type, RMT_*
  std::uint32_t mapLength;  // colour map bytes
};

struct SunRasterWord {
  const char* name;
  std::uint32_t SunRasterHeader::*field;
};

inline constexpr SunRasterWord SUN_RASTER_WORDS[] = {
    {"RAS_MAGIC", &SunRasterHeader::magic}, {"Width", &SunRasterHeader::width},
    {"Height", &SunRasterHeader::height},   {"Depth", &SunRasterHeader::depth},
    {"Length", &SunRasterHeader::length},   {"Type", &SunRasterHeader::type},
    {"Maptype", &SunRasterHeader::mapType}, {"Maplength", &SunRasterHeader::mapLength},
};
static_assert(sizeof SUN_RASTER_WORDS / sizeof SUN_RASTER_WORDS[0] * SUN_RASTER_WORD_SIZE ==
              SUN_RASTER_HEADER_SIZE);

// Raster types.
inline constexpr std::uint32_t RT_OLD = 0;
inline constexpr std::uint32_t RT_STANDARD = 1;
inline constexpr std::uint32_t RT_BYTE_ENCODED = 2;
inline constexpr std::uint32_t RT_FORMAT_RGB = 3;
inline constexpr std::uint32_t RT_FORMAT_TIFF = 4;
inline constexpr std::uint32_t RT_FORMAT_IFF = 5;
inline constexpr std::uint32_t RT_EXPERIMENTAL = 0xFFFF;

// Colour map types.
inline constexpr std::uint32_t RMT_NONE = 0;
inline constexpr std::uint32_t RMT_EQUAL_RGB = 1;
inline constexpr std::uint32_t RMT_RAW = 2;

struct SunRasterCodeText {
  std::uint32_t code;
  const char* text;
};

inline constexpr SunRasterCodeText RASTER_TYPE_TEXTS[] = {
    {RT_OLD, "RT_OLD"},
    {RT_STANDARD, "RT_STANDARD"},
    {RT_BYTE_ENCODED, "RT_BYTE_ENCODED(RLE)"},
    {RT_FORMAT_RGB, "RT_FORMAT_RGB"},
    {RT_FORMAT_TIFF, "RT_FORMAT_TIFF"},
    {RT_FORMAT_IFF, "RT_FORMAT_IFF"},
    {RT_EXPERIMENTAL, "RT_EXPERIMENTAL"},
};

inline constexpr SunRasterCodeText RASTER_MAP_TYPE_TEXTS[] = {
    {RMT_NONE, "RMT_NONE"},
    {RMT_EQUAL_RGB, "RMT_EQUAL_RGB"},
    {RMT_RAW, "RMT_RAW"},
};

// The text of a raster type or colour map type outside its table.
inline constexpr const char SUN_RASTER_UNKNOWN_TYPE_TEXT[] = "Unkown type";

// Region names. An equal-RGB map whose length divides by 3 is written as its three planes.
inline constexpr const char COLOR_MAP_PLANE_NAMES[3][12] = {"Color Map R", "Color Map G",
                                                            "Color Map B"};
inline constexpr const char COLOR_MAP_NAME[] = "Color Map";
inline constexpr const char IMAGE_DATA_NAME[] = "Image Data";
inline constexpr const char UNKNOWN_DATA_NAME[] = "Unkown Data";

}  // namespace zda
