#include <cstring>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/allocation.h"
#include "stream/host_block.h"
#include "stream/item_records.h"
#include "stream/readers.h"

namespace zda {

AnalyzerContext analyzerContext;

namespace {

constexpr std::size_t FILE_NAME_BUFFER_SIZE = 260;
constexpr std::size_t EXTENSION_BUFFER_SIZE = 256;
constexpr int TGA_BASE_LEVEL = 1;

// The analysis's stream lives exactly as long as this lease: destroyed and reset to null on
// every way out of the analysis.
class StreamLease {
 public:
  explicit StreamLease(AnalyzerContext& context) noexcept : context_(context) {}
  ~StreamLease() {
    DestroyObject(context_.stream);
    context_.stream = nullptr;
  }
  StreamLease(const StreamLease&) = delete;
  StreamLease& operator=(const StreamLease&) = delete;

 private:
  AnalyzerContext& context_;
};

}  // namespace

int AnalyzerContext::AnalyzeFile(const char* filePath, std::uint32_t* dataSizeOut,
                                 HLOCAL* dataHandle, HLOCAL* reportHandle) noexcept {
  SetByteOrder(ByteOrder::LITTLE);
  SetPluginError(PLUGIN_OK);
  if (reportHandle != nullptr) *reportHandle = nullptr;
  summary.summaryValid = 0;
  // A null data handle or size place would be written through; refuse it like a null path.
  if (filePath == nullptr || dataHandle == nullptr || dataSizeOut == nullptr) {
    SetPluginError(PLUGIN_ERR_ARGUMENT);
    return 0;
  }

  InputFile file;  // declared before the lease: the stream goes first, then the file closes
  stream = CreateObject<SFStream>();
  if (stream == nullptr) {
    SetPluginError(PLUGIN_ERR_ALLOCATION);
    return 0;
  }
  StreamLease lease(*this);

  if (!file.Open(filePath)) {
    SetPluginError(PLUGIN_ERR_FILE_OPEN);
    return 0;
  }
  const std::int64_t size = MeasureFileSize(file);
  if (size >= FILE_SIZE_LIMIT) {
    SetPluginError(PLUGIN_ERR_TOO_LARGE);
    return 0;
  }
  if (size <= 0) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return 0;
  }
  fileSize = static_cast<std::uint32_t>(size);
  file.LimitReadAhead(size);

  char fileName[FILE_NAME_BUFFER_SIZE];
  // The length is not needed: the name is used as a NUL-terminated text.
  (void)GetFileNamePart(filePath, fileName, sizeof fileName);
  if (EmitFileName(*stream, fileName) <= 0) return 0;
  char extension[EXTENSION_BUFFER_SIZE];
  (void)GetLowerExtension(fileName, extension, sizeof extension);  // compared as a text

  // The signature decides before the name: a Sun raster is analysed whatever it is called.
  const SunRasterMagic signature = DetectSunRaster(file);
  // The signature test seeks back to the first byte; were that seek to fail, an analyser would
  // take its header from the wrong place and describe bytes the file does not hold.
  if (file.Tell() != 0) {
    SetPluginError(PLUGIN_ERR_FILE_READ);
    return 0;
  }
  int analysed;
  if (signature != SUN_RASTER_NONE) {
    analysed = AnalyzeSunRaster(
        file, fileSize, signature == SUN_RASTER_BIG_ENDIAN ? ByteOrder::BIG : ByteOrder::LITTLE);
  } else if (std::strcmp(extension, ".tga") == 0) {
    analysed = AnalyzeTga(file, TGA_BASE_LEVEL, fileSize);
  } else {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return 0;
  }
  if (analysed == 0) return 0;

  *dataSizeOut = stream->GetSize();
  const HostBlockCopy copy = CopyStreamToHostBlock(*stream, 0, dataHandle);
  if (copy == HostBlockCopy::NO_MEMORY) SetPluginError(PLUGIN_ERR_ALLOCATION);
  if (copy != HostBlockCopy::COPIED) return 0;
  // The report is optional: without it the analysis still succeeds.
  if (reportHandle != nullptr) BuildTextReport(reportHandle, fileName, &summary);
  return 1;
}

}  // namespace zda
