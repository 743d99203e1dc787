#include "analysis/analyze_file.h"

#include <cstring>

#include "analysis/text_report.h"
#include "platform/allocation.h"
#include "stream/host_block.h"
#include "stream/item_records.h"
#include "stream/readers.h"

namespace zda {

AnalyzerContext analyzerContext;

namespace {

constexpr std::size_t FILE_NAME_BUFFER_SIZE = 260;
constexpr std::size_t EXTENSION_BUFFER_SIZE = 256;

// The largest size whose every offset fits the block's 32-bit records.
constexpr std::int64_t LARGEST_FILE = FILE_SIZE_LIMIT - 1;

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

Failure FileFailure(std::int32_t code, ReasonId id) noexcept {
  return PluginFailure(code, Reason{.id = id});
}

// Opens the file and measures it: files of 0 bytes and of 4 GiB or more are refused.
Status OpenAndMeasure(AnalyzerContext& context, InputFile& file, const char* filePath) noexcept {
  if (!file.Open(filePath)) return FileFailure(PLUGIN_ERR_FILE_OPEN, ReasonId::FILE_NOT_OPENED);
  const std::int64_t size = MeasureFileSize(file);
  if (size >= FILE_SIZE_LIMIT) {
    return PluginFailure(PLUGIN_ERR_TOO_LARGE, Reason{.id = ReasonId::FILE_TOO_LARGE,
                                                      .size = static_cast<std::uint64_t>(size),
                                                      .values = {size, LARGEST_FILE}});
  }
  if (size < 0) return FileFailure(PLUGIN_ERR_FORMAT, ReasonId::FILE_NOT_MEASURED);
  if (size == 0) return FileFailure(PLUGIN_ERR_FORMAT, ReasonId::FILE_EMPTY);
  context.fileSize = static_cast<std::uint32_t>(size);
  file.LimitReadAhead(size);
  return {};
}

// Everything up to the hand-over: the file opened and measured, its name as the first item, and
// the items of the format that recognises it. The stream in the context holds what was written,
// also when a step failed; fileName receives the name cut out of the path.
Status RunAnalysis(AnalyzerContext& context, FormatTable formats, const char* filePath,
                   InputFile& file, char (&fileName)[FILE_NAME_BUFFER_SIZE]) noexcept {
  fileName[0] = '\0';
  if (const Status opened = OpenAndMeasure(context, file, filePath); !opened.ok()) return opened;

  // The length is not needed: the name is used as a NUL-terminated text.
  (void)GetFileNamePart(filePath, fileName, sizeof fileName);
  SFStream& stream = *context.stream;
  if (EmitFileName(stream, fileName) <= 0) {
    return StreamFailure(stream.Code(), Reason{.id = ReasonId::STREAM_REFUSED_FILE_NAME});
  }
  char extension[EXTENSION_BUFFER_SIZE];
  (void)GetLowerExtension(fileName, extension, sizeof extension);  // compared as a text

  const ProbeInput input = ReadProbeInput(file, extension);
  // The signature test seeks back to the first byte; were that seek to fail, an analyser would
  // take its header from the wrong place and describe bytes the file does not hold.
  if (file.Tell() != 0) return FileFailure(PLUGIN_ERR_FILE_READ, ReasonId::SEEK_BACK_FAILED);
  const FormatModule* format = FindFormat(formats, input);
  if (format == nullptr) return FileFailure(PLUGIN_ERR_FORMAT, ReasonId::FORMAT_NOT_RECOGNISED);
  return format->analyse(context, file, input);
}

// A stream's bytes into a new host block behind block.
Status HandOver(SFStream& stream, HLOCAL* block) noexcept {
  switch (CopyStreamToHostBlock(stream, 0, block)) {
    case HostBlockCopy::COPIED:
      return {};
    case HostBlockCopy::NO_MEMORY:
      return PluginFailure(PLUGIN_ERR_ALLOCATION,
                           Reason{.id = ReasonId::NO_MEMORY_FOR_BLOCK, .size = stream.GetSize()});
    case HostBlockCopy::NOT_COPIED:
      break;
  }
  return StreamFailure(stream.Code(), Reason{.id = ReasonId::STREAM_NOT_COPIED});
}

// What the last-error state holds after an analysis that handed its blocks over: the stream
// table's code of the report's stream, which is 0 unless that stream failed.
struct Delivered {
  std::int32_t reportStreamCode = SF_OK;
};

Result<Delivered> Deliver(AnalyzerContext& context, FormatTable formats, const char* filePath,
                          std::uint32_t* dataSizeOut, HLOCAL* dataHandle,
                          HLOCAL* reportHandle) noexcept {
  // A null data handle or size place would be written through; refuse it like a null path.
  if (filePath == nullptr || dataHandle == nullptr || dataSizeOut == nullptr) {
    return FileFailure(PLUGIN_ERR_ARGUMENT, ReasonId::MISSING_ARGUMENT);
  }
  InputFile file;  // declared before the lease: the stream goes first, then the file closes
  context.stream = CreateObject<SFStream>();
  if (context.stream == nullptr) {
    return FileFailure(PLUGIN_ERR_ALLOCATION, ReasonId::NO_MEMORY_FOR_STREAM);
  }
  StreamLease lease(context);
  char fileName[FILE_NAME_BUFFER_SIZE];
  if (const Status analysed = RunAnalysis(context, formats, filePath, file, fileName);
      !analysed.ok()) {
    return analysed.failure();
  }
  *dataSizeOut = context.stream->GetSize();
  if (const Status handed = HandOver(*context.stream, dataHandle); !handed.ok()) {
    return handed.failure();
  }
  // The report is optional: without it the analysis still succeeds.
  Delivered delivered;
  if (reportHandle != nullptr) {
    delivered.reportStreamCode = BuildTextReport(context, reportHandle, fileName);
  }
  return delivered;
}

}  // namespace

int AnalyzeFile(AnalyzerContext& context, FormatTable formats, const char* filePath,
                std::uint32_t* dataSizeOut, HLOCAL* dataHandle, HLOCAL* reportHandle) noexcept {
  SetByteOrder(ByteOrder::LITTLE);
  if (reportHandle != nullptr) *reportHandle = nullptr;
  context.summary.summaryValid = 0;
  const Result<Delivered> outcome =
      Deliver(context, formats, filePath, dataSizeOut, dataHandle, reportHandle);
  if (!outcome.ok()) {
    RecordLastError(outcome.failure().table, outcome.failure().code);
    return 0;
  }
  RecordLastError(MessageTable::STREAM, outcome.value().reportStreamCode);
  return 1;
}

Status AnalyzeForDiagnosis(AnalyzerContext& context, FormatTable formats, const char* filePath,
                           HLOCAL* partialBlock, std::uint32_t* partialSize) noexcept {
  SetByteOrder(ByteOrder::LITTLE);
  context.summary.summaryValid = 0;
  if (partialBlock == nullptr || partialSize == nullptr) {
    return FileFailure(PLUGIN_ERR_ARGUMENT, ReasonId::MISSING_ARGUMENT);
  }
  *partialBlock = nullptr;
  *partialSize = 0;
  if (filePath == nullptr) return FileFailure(PLUGIN_ERR_ARGUMENT, ReasonId::MISSING_ARGUMENT);
  InputFile file;
  context.stream = CreateObject<SFStream>();
  if (context.stream == nullptr) {
    return FileFailure(PLUGIN_ERR_ALLOCATION, ReasonId::NO_MEMORY_FOR_STREAM);
  }
  StreamLease lease(context);
  char fileName[FILE_NAME_BUFFER_SIZE];
  const Status analysed = RunAnalysis(context, formats, filePath, file, fileName);
  // The block is handed over as the export hands it over; what was written before a failure
  // stays readable too, as the stream keeps its chunks after a failed write.
  *partialSize = context.stream->GetSize();
  const Status handed = HandOver(*context.stream, partialBlock);
  if (!handed.ok()) {
    *partialSize = 0;
    if (analysed.ok()) return handed;
  }
  return analysed;
}

ProbeInput ReadProbeInput(InputFile& file, const char* extension) noexcept {
  ProbeInput input{};
  input.extension = extension;
  if (file.Seek(0, platform::SEEK_FROM_START) >= 0) {
    const int got = ReadBytes(file, static_cast<int>(PROBE_FIRST_BYTES), input.first);
    input.firstCount = got > 0 ? static_cast<std::uint32_t>(got) : 0;
  }
  // A failed seek back is not an answer of its own: the driver checks the position.
  (void)file.Seek(0, platform::SEEK_FROM_START);
  return input;
}

const FormatModule* FindFormat(FormatTable formats, const ProbeInput& input) noexcept {
  for (const FormatModule& format : formats) {
    if (format.probe(input)) return &format;
  }
  return nullptr;
}

}  // namespace zda
