// The Truevision TGA layout as the analyser sees it: sizes and offsets of the file's parts, the
// per-analysis records that the steps share, and every item name and text the steps write. The
// steps that read the file live beside this header, one file per step.
#pragma once

#include <cstdint>

namespace zda {

// File header: 18 bytes at the start of the file, 16-bit fields little-endian. Two groups inside
// it: "Color Map Specification" (5 bytes from byte 3) and "Image Specification" (10 bytes from
// byte 8).
inline constexpr std::uint32_t TGA_HEADER_SIZE = 18;
inline constexpr std::uint32_t TGA_COLOR_MAP_SPECIFICATION_SIZE = 5;
inline constexpr std::uint32_t TGA_IMAGE_SPECIFICATION_SIZE = 10;
inline constexpr std::uint32_t TGA_COLOR_MAP_LENGTH_AT = 5;

// Footer: 26 bytes that end the file. The signature starts at byte 8; only its first 11 bytes
// decide whether the file ends in a footer.
inline constexpr std::uint32_t TGA_FOOTER_SIZE = 26;
inline constexpr std::uint32_t TGA_FOOTER_DEVELOPER_OFFSET_AT = 4;
inline constexpr std::uint32_t TGA_FOOTER_SIGNATURE_AT = 8;
inline constexpr std::uint32_t TGA_SIGNATURE_SIZE = 18;
inline constexpr char TGA_SIGNATURE[] = "TRUEVISION-XFILE.";  // and its NUL
static_assert(sizeof TGA_SIGNATURE == TGA_SIGNATURE_SIZE);
inline constexpr char TGA_SIGNATURE_PREFIX[] = "TRUEVISION-";
inline constexpr std::uint32_t TGA_SIGNATURE_PREFIX_LENGTH = sizeof TGA_SIGNATURE_PREFIX - 1;

// Developer directory: a 16-bit tag count, then 10-byte entries (tag, field offset, field size).
inline constexpr std::uint32_t TGA_DEVELOPER_COUNT_SIZE = 2;
inline constexpr std::uint32_t TGA_DEVELOPER_ENTRY_SIZE = 10;

// Extension area: 495 bytes read with one fixed layout whatever its size field says.
inline constexpr std::uint32_t TGA_EXTENSION_AREA_SIZE = 495;
inline constexpr std::uint32_t TGA_AUTHOR_NAME_SIZE = 41;
inline constexpr std::uint32_t TGA_AUTHOR_COMMENTS_SIZE = 324;
inline constexpr std::uint32_t TGA_JOB_NAME_SIZE = 41;
inline constexpr std::uint32_t TGA_SOFTWARE_ID_SIZE = 41;
inline constexpr std::uint32_t TGA_DATE_TIME_STAMP_SIZE = 12;  // six 16-bit numbers
inline constexpr std::uint32_t TGA_JOB_TIME_SIZE = 6;          // three 16-bit numbers
inline constexpr std::uint32_t TGA_SOFTWARE_VERSION_SIZE = 3;  // 16-bit number, then a letter
inline constexpr std::uint32_t TGA_COLOR_CORRECTION_TABLE_SIZE = 2048;  // 256 x four 16-bit

// Image type bits: bit 3 marks run-length data; any of bits 4 to 7 an unrecognised compression.
inline constexpr std::uint8_t TGA_TYPE_RLE_BIT = 0x08;
inline constexpr std::uint8_t TGA_TYPE_UNKNOWN_BITS = 0xF0;
inline constexpr std::uint8_t TGA_TYPE_NO_IMAGE = 0;

// Image descriptor bits.
inline constexpr std::uint8_t TGA_DESCRIPTOR_ATTRIBUTE_BITS = 0x0F;
inline constexpr std::uint8_t TGA_DESCRIPTOR_TOP_ORIGIN = 0x20;
inline constexpr int TGA_DESCRIPTOR_INTERLEAVE_SHIFT = 6;

// Run-length packets: a header byte whose bit 7 marks a run and whose low 7 bits hold the pixel
// count minus one.
inline constexpr std::uint8_t TGA_PACKET_RUN_BIT = 0x80;
inline constexpr std::uint8_t TGA_PACKET_COUNT_MASK = 0x7F;

// Pixel depth 15 stores each pixel in two whole bytes.
inline constexpr std::uint8_t TGA_DEPTH_15 = 15;
inline constexpr std::uint32_t TGA_DEPTH_15_BITS = 16;

// The in-memory copy of the file header. Colour map length, width and height are signed: stored
// values of 32768 and more count as negative wherever they are compared or multiplied.
struct TgaHeader {
  std::uint8_t idLength;
  std::uint8_t colorMapType;  // 0 none; any other value means a colour map is present
  std::uint8_t imageType;
  std::uint16_t firstEntryIndex;
  std::int16_t colorMapLength;
  std::uint8_t colorMapEntrySize;  // bits per entry
  std::uint16_t xOrigin;
  std::uint16_t yOrigin;
  std::int16_t width;
  std::int16_t height;
  std::uint8_t pixelDepth;  // bits per pixel; for colour-mapped images the size of an index
  std::uint8_t imageDescriptor;
};

// Positions shared by the sequence, the footer step and the two area steps. Every offset is a
// file offset; 0 means the structure is absent.
struct TgaFooterInfo {
  std::uint32_t extensionAreaOffset;
  std::uint32_t developerDirectoryOffset;
  std::uint32_t scanLineOffset;
  std::uint32_t postageStampOffset;
  std::uint32_t colorCorrectionOffset;
  std::uint32_t imageDataEnd;  // first byte after the image data (or whatever came last)
  std::uint32_t footerOffset;  // file size minus 26 when the file ends in a footer, else 0
};

// One developer directory entry as the step keeps it until the fields are listed.
struct TgaDeveloperEntry {
  std::uint32_t tag;
  std::uint32_t fieldOffset;
  std::uint32_t fieldSize;
};
static_assert(sizeof(TgaDeveloperEntry) == 12, "a developer entry is a 12-byte record");

// Item names, exactly as the host shows them (misspellings included).
namespace tga_names {
inline constexpr char FILE_HEADER[] = "TGA File Header";
inline constexpr char ID_LENGTH[] = "ID Length(Number of Characters in Identification Field)";
inline constexpr char COLOR_MAP_TYPE[] = "Color Map Type";
inline constexpr char IMAGE_TYPE[] = "Image Type";
inline constexpr char COLOR_MAP_SPECIFICATION[] = "Color Map Specification";
inline constexpr char FIRST_ENTRY_INDEX[] = "First Entry Index";
inline constexpr char COLOR_MAP_LENGTH[] = "Color Map Length";
inline constexpr char COLOR_MAP_ENTRY_SIZE[] = "Color Map Entry Size";
inline constexpr char IMAGE_SPECIFICATION[] = "Image Specification";
inline constexpr char X_ORIGIN[] = "X Origin of Image";
inline constexpr char Y_ORIGIN[] = "Y Origin of Image";
inline constexpr char IMAGE_WIDTH[] = "Image Width";
inline constexpr char IMAGE_HEIGHT[] = "Image Height";
inline constexpr char PIXEL_DEPTH[] = "Pixel Depth";
inline constexpr char IMAGE_DESCRIPTOR[] = "Image Descriptor";

inline constexpr char IMAGE_ID[] = "Image ID";
inline constexpr char COLOR_MAP_DATA[] = "Color map data";
inline constexpr char IMAGE_DATA_RAW[] = "Image Data(RAW data)";
inline constexpr char IMAGE_DATA_RLE[] = "Image Data(commpressed)";
inline constexpr char UNKNOWN_DATA[] = "Unkown Data";

inline constexpr char FILE_FOOTER[] = "TGA File Footer";
inline constexpr char EXTENSION_AREA_OFFSET[] = "Extension area offset";
inline constexpr char DEVELOPER_DIRECTORY_OFFSET[] = "Developer directry offset";
inline constexpr char SIGNATURE[] = "Signature";

inline constexpr char DEVELOPER_FIELDS[] = "Developer Fields";
inline constexpr char NUMBER_OF_TAGS[] = "Number of Tags";
// Entry names are the prefix, the entry's index in decimal and "]": "Tag[0]", "Directry[0]".
inline constexpr char TAG_ENTRY_PREFIX[] = "Tag[";
inline constexpr char TAG_VALUE[] = "Tag Value";
inline constexpr char BYTE_OFFSET[] = "Byte Offset";
inline constexpr char FIELD_SIZE[] = "Field Size";
inline constexpr char DEVELOPER_DIRECTORIES[] = "Developer Directrys";
inline constexpr char DIRECTORY_FIELD_PREFIX[] = "Directry[";

inline constexpr char EXTENSION_AREA[] = "Extension Area";
inline constexpr char EXTENSION_SIZE[] = "Extension Size";
inline constexpr char AUTHOR_NAME[] = "Author Name";
inline constexpr char AUTHOR_COMMENTS[] = "Author Comments";
inline constexpr char DATE_TIME_STAMP[] = "Date/Time Stamp";
inline constexpr char JOB_NAME[] = "Job Name/ID";
inline constexpr char JOB_TIME[] = "Job Time";
inline constexpr char SOFTWARE_ID[] = "Software ID";
inline constexpr char SOFTWARE_VERSION[] = "Software Version";
inline constexpr char KEY_COLOR_A[] = "Key Color A";
inline constexpr char KEY_COLOR_R[] = "Key Color R";
inline constexpr char KEY_COLOR_G[] = "Key Color G";
inline constexpr char KEY_COLOR_B[] = "Key Color B";
inline constexpr char PIXEL_ASPECT_RATIO_X[] = "Pixel Aspect Ratio X";
inline constexpr char PIXEL_ASPECT_RATIO_Y[] = "Pixel Aspect Ratio Y";
inline constexpr char GAMMA_VALUE_N[] = "Gamma Value N";
inline constexpr char GAMMA_VALUE_D[] = "Gamma Value D";
inline constexpr char COLOR_CORRECTION_OFFSET[] = "Color Correction Offset";
inline constexpr char POSTAGE_STAMP_OFFSET[] = "Postage Stamp Offset";
inline constexpr char SCAN_LINE_OFFSET[] = "Scan Line Offset";
inline constexpr char ATTRIBUTES_TYPE[] = "Attributes Type";
inline constexpr char SCAN_LINE_TABLE[] = "Scan Line Table";
inline constexpr char POSTAGE_STAMP_IMAGE[] = "Postage Stamp Image";
inline constexpr char COLOR_CORRECTION_TABLE[] = "Color Correction Table";
}  // namespace tga_names

// Descriptive texts and formats.
namespace tga_texts {
inline constexpr char NO_COLOR_MAP[] = "No color-map data";
inline constexpr char COLOR_MAP[] = "A color-map data";
inline constexpr char ATTRIBUTE_BITS_FORMAT[] =
    "number of attribute bits associated with each = %d";
inline constexpr char ORIGIN_LOWER_LEFT[] = "Origin in lower left-hand corner";
inline constexpr char ORIGIN_UPPER_LEFT[] = "Origin in upper left-hand corner";
// Indexed by the descriptor's bits 6 and 7; the value 3 has no text.
inline constexpr const char* INTERLEAVING[] = {"non-interleaved", "two-way (even/odd) interleaving",
                                               "four way interleaving"};
// The version number times 100 as whole and hundredths, in integers: a floating-point format
// would follow the host's numeric locale (a decimal comma under German or French settings).
inline constexpr char SOFTWARE_VERSION_FORMAT[] = "0x%04x,0x%02x(%u.%02u%s)";
inline constexpr char DATE_TIME_FORMAT[] = "%4d/%02d/%02d %02d:%02d:%02d";
inline constexpr char JOB_TIME_FORMAT[] = "%02d:%02d:%02d";

struct ImageTypeText {
  std::uint8_t imageType;
  const char* text;
};
inline constexpr ImageTypeText IMAGE_TYPES[] = {
    {0, "No image data included"},
    {1, "Uncompressed, color-mapped images"},
    {2, "Uncompressed, RGB images"},
    {3, "Uncompressed, black and white images"},
    {9, "Runlength encoded color-mapped images"},
    {10, "Runlength encoded RGB images"},
    {11, "Compressed, black and white images"},
    {32, "Compressed color-mapped data,using Huffman,Delta,and runlength encoding"},
    {33,
     "Compressed color-mapped data,using Huffman,Delta,and runlength encoding. 4-pass "
     "quadtree-type process"},
};
}  // namespace tga_texts

}  // namespace zda
