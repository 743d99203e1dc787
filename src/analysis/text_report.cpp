#include <cstdarg>
#include <cstdio>

#include "analysis/text_report.h"
#include "stream/host_block.h"

namespace zda {
namespace {

// The report's texts, in code page 932 with CR LF line ends. Every label from the file name on
// is padded to 16 characters; the sign between the dimensions is the code-page-932
// multiplication sign.
constexpr char RULE_LINE[] = "----------------------------------------\r\n";
constexpr char TITLE_LINE[] = "   ZDA_IMG.zda file report\r\n";
// A name is at most 259 bytes, as the analysis cuts it; the precision keeps the line whole.
constexpr char FILE_NAME_LINE[] = "File name       : %.259s\r\n";
constexpr char FILE_SIZE_LINE[] = "File size       : %u bytes\r\n";
constexpr char TGA_FILE_TYPE_LINE[] = "File type       : Truevision targa format file\r\n";
constexpr char SUN_RASTER_FILE_TYPE_LINE[] = "File type       : Sun raster format file\r\n";
constexpr char PALETTE_LINE[] = "Palette entrys  : %d\r\n";
constexpr char DEPTH_LINE[] = "Image depth     : %d bits\r\n";
constexpr char SIZE_LINE[] = "Image size      : %d(H) \x81\x7E %d(V) \r\n";
constexpr char UNCOMPRESSED_LINE[] = "Compress type   : Uncompressed \r\n";
constexpr char RLE_COMPRESSED_LINE[] = "Compress type   : RLE compressed \r\n";
constexpr char UNKNOWN_COMPRESSED_LINE[] = "Compress type   : Unkown compressed \r\n";

struct ImageTypeLine {
  std::uint32_t imageType;
  const char* line;
};

constexpr ImageTypeLine IMAGE_TYPE_LINES[] = {
    {0, "Image type      : No image\r\n"},
    {1, "Image type      : Uncompressed paletted-image\r\n"},
    {2, "Image type      : Uncompressed RGB image\r\n"},
    {3, "Image type      : Uncompressed grayscale image\r\n"},
    {9, "Image type      : Compressed paletted-image\r\n"},
    {10, "Image type      : Compressed RGB image\r\n"},
    {11, "Image type      : Compressed grayscale image\r\n"},
};
constexpr char UNKNOWN_IMAGE_TYPE_LINE[] = "Image type      : Unkown type image\r\n";

constexpr std::int32_t IMAGE_TYPE_NONE = 0;
constexpr std::int32_t IMAGE_TYPE_PALETTED = 1;
constexpr std::int32_t IMAGE_TYPE_RLE_PALETTED = 9;

// Holds the longest line: the file-name line with a 259-byte name and its NUL.
constexpr int LINE_BUFFER_SIZE = 280;

// Formats each line into one buffer and appends it to the report's stream. Once a line is
// refused, every later line is refused too, so the steps can be written one after another and
// the outcome asked once at the end.
class ReportLines {
 public:
  explicit ReportLines(SFStream& stream) noexcept : stream_(stream) {}

  __attribute__((format(printf, 2, 3))) void Put(const char* format, ...) noexcept {
    if (!complete_) return;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line_, sizeof line_, format, arguments);
    va_end(arguments);
    complete_ = length >= 0 && length < LINE_BUFFER_SIZE && stream_.Write(length, line_) == length;
  }
  void Refuse() noexcept { complete_ = false; }
  [[nodiscard]] bool Complete() const noexcept { return complete_; }

 private:
  SFStream& stream_;
  char line_[LINE_BUFFER_SIZE];
  bool complete_ = true;
};

const char* ImageTypeLineOf(std::int32_t imageType) noexcept {
  for (const ImageTypeLine& entry : IMAGE_TYPE_LINES) {
    if (entry.imageType == static_cast<std::uint32_t>(imageType)) return entry.line;
  }
  return UNKNOWN_IMAGE_TYPE_LINE;
}

const char* CompressionLineOf(std::int32_t compression) noexcept {
  if (compression == COMPRESSION_NONE) return UNCOMPRESSED_LINE;
  if (compression == COMPRESSION_RLE) return RLE_COMPRESSED_LINE;
  return UNKNOWN_COMPRESSED_LINE;
}

// Only the two formats of this plug-in can be named; for anything else there is no report.
void PutFileTypeLine(ReportLines& lines, std::int32_t fileType) noexcept {
  if (fileType == FILE_TYPE_TGA) {
    lines.Put("%s", TGA_FILE_TYPE_LINE);
  } else if (fileType == FILE_TYPE_SUN_RASTER) {
    lines.Put("%s", SUN_RASTER_FILE_TYPE_LINE);
  } else {
    lines.Refuse();
  }
}

// The whole text, line by line; true when every line went into the stream.
bool WriteReportLines(SFStream& stream, const char* fileName, std::uint32_t fileSize,
                      const ReportSummary& summary) noexcept {
  ReportLines lines(stream);
  lines.Put("%s", RULE_LINE);
  lines.Put("%s", TITLE_LINE);
  lines.Put("%s", RULE_LINE);
  lines.Put(FILE_NAME_LINE, fileName);
  lines.Put(FILE_SIZE_LINE, static_cast<unsigned>(fileSize));
  PutFileTypeLine(lines, summary.fileType);
  lines.Put("%s", ImageTypeLineOf(summary.imageType));
  if (summary.imageType == IMAGE_TYPE_NONE) return lines.Complete();
  if (summary.imageType == IMAGE_TYPE_PALETTED || summary.imageType == IMAGE_TYPE_RLE_PALETTED) {
    lines.Put(PALETTE_LINE, summary.paletteEntries);
  }
  lines.Put(DEPTH_LINE, summary.pixelDepth);
  lines.Put(SIZE_LINE, summary.imageWidth, summary.imageHeight);
  lines.Put("%s", CompressionLineOf(summary.compression));
  return lines.Complete();
}

}  // namespace

std::int32_t BuildTextReport(const AnalyzerContext& context, HLOCAL* reportHandle,
                             const char* fileName) noexcept {
  SFStream report;
  if (reportHandle == nullptr || fileName == nullptr || context.summary.summaryValid == 0) {
    return report.Code();
  }
  if (report.SetDirection(SF_DIR_WRITE) == 0) return report.Code();
  if (!WriteReportLines(report, fileName, context.fileSize, context.summary)) return report.Code();
  // A host block one byte longer than the text: the zero-filled last byte ends the text. Without
  // a block there is no report, and the analysis does not fail for it.
  (void)CopyStreamToHostBlock(report, 1, reportHandle);
  return report.Code();
}

}  // namespace zda
