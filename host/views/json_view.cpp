#include "json_view.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/system/text_encoding.h"
#include "json_writer.h"

namespace zda::dump {

namespace {

// The first key of every document; raised when a key changes meaning or goes, not when one is
// added.
constexpr std::uint64_t JSON_SCHEMA_VERSION = 1;

// Two lower-case hexadecimal digits a byte, as printf's "%02x" writes them.
std::string HexBytes(const std::string& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const char byte : bytes) {
    hex += DIGITS[static_cast<unsigned char>(byte) >> 4];
    hex += DIGITS[static_cast<unsigned char>(byte) & 0xF];
  }
  return hex;
}

void WriteValue(JsonWriter& json, const ItemValue& value) {
  json.ObjectBegin();
  json.Key("kind");
  json.Number(static_cast<std::uint64_t>(value.kind));
  json.Key("bytes");
  json.String(HexBytes(value.bytes));
  if (const auto number = ValueNumber(value)) {
    json.Key("number");
    json.Number(*number);
  }
  if (value.kind == record_format::ValueKind::TEXT) {
    json.Key("text");
    json.String(Cp932ToUtf8Lossy(value.bytes));
  }
  json.ObjectEnd();
}

// The item's members up to its children, which come last: their array is left open.
void OpenItem(JsonWriter& json, const Item& item) {
  json.ObjectBegin();
  json.Key("name");
  // The file name comes from the path the host gave, so it is in the path's encoding.
  json.String(item.level == 0 ? PathToUtf8(item.name) : Cp932ToUtf8Lossy(item.name));
  json.Key("level");
  json.Number(static_cast<std::uint64_t>(item.level));
  if (item.offset) {
    json.Key("offset");
    json.Number(*item.offset);
  }
  if (item.size) {
    json.Key("size");
    json.Number(*item.size);
  }
  if (item.value) {
    json.Key("value");
    WriteValue(json, *item.value);
  }
  json.Key("texts");
  json.ArrayBegin();
  for (const ItemText& text : item.texts) {
    json.ObjectBegin();
    json.Key("kind");
    json.String(text.kind == TextKind::DESCRIPTION ? "description" : "detail");
    json.Key("text");
    json.String(Cp932ToUtf8Lossy(text.bytes));
    json.ObjectEnd();
  }
  json.ArrayEnd();
  json.Key("children");
  json.ArrayBegin();
}

// Writes the items as they come, each one's children left open until an item that is not its
// descendant arrives.
class ItemsWriter {
 public:
  explicit ItemsWriter(JsonWriter& json) : json_(json) { json_.ArrayBegin(); }

  void Add(const Item& item, int depth) {
    // An item at depth d goes into the array at depth d: the top one, or its parent's children.
    while (open_ > depth) Close();
    if (item.levelMark) {
      json_.ObjectBegin();
      json_.Key("levelMark");
      json_.Number(static_cast<std::uint64_t>(item.level));
      json_.ObjectEnd();
      return;
    }
    OpenItem(json_, item);
    ++open_;
  }

  void Finish() {
    while (open_ > 0) Close();
    json_.ArrayEnd();
  }

 private:
  void Close() {
    json_.ArrayEnd();
    json_.ObjectEnd();
    --open_;
  }

  JsonWriter& json_;
  int open_ = 0;  // the items whose children are being written
};

void WriteRange(JsonWriter& json, const ByteRange& range) {
  json.Key("offset");
  json.Number(range.offset);
  json.Key("size");
  json.Number(range.size);
}

void WriteRanges(JsonWriter& json, const std::vector<ByteRange>& ranges) {
  json.ArrayBegin();
  for (const ByteRange& range : ranges) {
    json.ObjectBegin();
    WriteRange(json, range);
    json.ObjectEnd();
  }
  json.ArrayEnd();
}

void WriteOverlap(JsonWriter& json, const Overlap& overlap) {
  json.ObjectBegin();
  WriteRange(json, overlap.range);
  json.Key("items");
  json.ArrayBegin();
  for (const Claimant& claimant : overlap.claimants) {
    json.ObjectBegin();
    json.Key("name");
    json.String(Cp932ToUtf8Lossy(claimant.name));
    json.Key("offset");
    json.Number(claimant.offset);
    json.Key("size");
    json.Number(claimant.size);
    json.ObjectEnd();
  }
  json.ArrayEnd();
  json.ObjectEnd();
}

void WriteCoverage(JsonWriter& json, const Coverage& coverage) {
  json.ObjectBegin();
  json.Key("uncovered");
  WriteRanges(json, coverage.uncovered);
  json.Key("overlapping");
  json.ArrayBegin();
  for (const Overlap& overlap : coverage.overlapping) WriteOverlap(json, overlap);
  json.ArrayEnd();
  json.Key("beyondEnd");
  WriteRanges(json, coverage.beyondEnd);
  json.ObjectEnd();
}

const char* TableName(MessageTable table) {
  return table == MessageTable::STREAM ? "stream" : "plugin";
}

void StringOrNull(JsonWriter& json, const char* text) {
  if (text != nullptr) {
    json.String(text);
  } else {
    json.Null();
  }
}

// Why the plug-in failed: the failure's code and reason with its figures, in words, and a hint
// when there is one.
void WriteDiagnosis(JsonWriter& json, const FileResult& result) {
  const Diagnosis& diagnosis = *result.diagnosis;
  const Failure& failure = diagnosis.failure;
  const Reason& reason = failure.reason;
  json.ObjectBegin();
  json.Key("table");
  json.String(TableName(failure.table));
  json.Key("code");
  json.Number(static_cast<std::uint64_t>(static_cast<std::uint32_t>(failure.code)));
  json.Key("message");
  json.String(Cp932ToUtf8Lossy(diagnosis.message));
  json.Key("reason");
  json.String(ReasonKindName(reason));
  json.Key("structure");
  StringOrNull(json, reason.structure);
  json.Key("field");
  StringOrNull(json, reason.field);
  // A reason about the file as a whole (empty, not opened) names no place in it.
  const bool placed = ReasonHasPlace(reason);
  json.Key("offset");
  json.NumberOrNull(placed ? std::optional<std::uint64_t>(reason.offset) : std::nullopt);
  json.Key("size");
  json.NumberOrNull(placed ? std::optional<std::uint64_t>(reason.size) : std::nullopt);
  json.Key("values");
  json.ObjectBegin();
  for (const ReasonValue& value : ReasonValues(reason)) {
    json.Key(value.name);
    json.Signed(value.value);
  }
  json.ObjectEnd();
  json.Key("text");
  json.String(DiagnosisText(diagnosis, result.language));
  json.Key("hint");
  const std::string hint = Hint(diagnosis, result.path, result.language);
  StringOrNull(json, hint.empty() ? nullptr : hint.c_str());
  if (diagnosis.walked) {
    json.Key("walked");
    json.ObjectBegin();
    json.Key("offset");
    json.Number(diagnosis.walked->offset);
    json.Key("size");
    json.Number(diagnosis.walked->size);
    json.ObjectEnd();
  }
  json.ObjectEnd();
}

// The findings as --check --json writes a file's reasons.
void WriteFindings(JsonWriter& json, const std::vector<Finding>& findings) {
  json.ArrayBegin();
  for (const Finding& finding : findings) WriteFinding(json, finding);
  json.ArrayEnd();
}

// What the decoder made of the image data, as the tree's picture section says it.
void WritePicture(JsonWriter& json, const PictureFacts& facts) {
  const picture::PictureSummary& summary = facts.summary;
  const picture::StopPlace& stop = summary.stop;
  json.ObjectBegin();
  json.Key("width");
  json.Number(facts.header.width);
  json.Key("height");
  json.Number(facts.header.height);
  json.Key("pixelsNeeded");
  json.Number(summary.pixelsNeeded);
  json.Key("pixelsDecoded");
  json.Number(summary.pixelsDecoded);
  json.Key("stop");
  json.ObjectBegin();
  json.Key("reason");
  json.String(std::string(StopReasonName(stop.reason)));
  const bool placed = stop.reason == picture::StopReason::FileEnds ||
                      stop.reason == picture::StopReason::PacketCrossesImageEnd;
  json.Key("text");
  if (stop.reason == picture::StopReason::Complete) {
    json.Null();
  } else {
    json.String(stop.detail);
  }
  const auto placedOr = [placed](std::uint64_t value) {
    return placed ? std::optional<std::uint64_t>(value) : std::nullopt;
  };
  json.Key("offset");
  json.NumberOrNull(placedOr(stop.offset));
  json.Key("row");
  json.NumberOrNull(placedOr(stop.storedRow));
  json.Key("column");
  json.NumberOrNull(placedOr(stop.column));
  json.Key("packet");
  json.NumberOrNull(placed && stop.inPacket ? std::optional<std::uint64_t>(stop.packetNumber)
                                            : std::nullopt);
  json.ObjectEnd();
  json.Key("alpha");
  json.String(std::string(AlphaName(summary.alpha)));
  json.Key("outsideMap");
  json.ObjectBegin();
  json.Key("count");
  json.Number(summary.outsideMap.count);
  json.Key("firstOffset");
  json.NumberOrNull(summary.outsideMap.count != 0
                        ? std::optional<std::uint64_t>(summary.outsideMap.firstOffset)
                        : std::nullopt);
  json.ObjectEnd();
  json.ObjectEnd();
}

}  // namespace

void WritePath(JsonWriter& json, const std::string& path) {
  json.Key("path");
  const std::string valid = ValidUtf8(path);
  json.String(valid);
  // A name that is not UTF-8 loses bytes in "path"; its exact bytes follow in hexadecimal.
  if (valid != path) {
    json.Key("pathBytes");
    json.String(HexBytes(path));
  }
}

void WriteFinding(JsonWriter& json, const Finding& finding) {
  json.ObjectBegin();
  json.Key("id");
  json.String(finding.id);
  json.Key("severity");
  json.String(SeverityName(finding.severity));
  json.Key("offset");
  json.NumberOrNull(finding.offset);
  json.Key("size");
  json.Number(finding.size);
  json.Key("text");
  json.String(finding.text);
  if (finding.defaultSeverity) {
    json.Key("defaultSeverity");
    json.String(SeverityName(*finding.defaultSeverity));
  }
  json.ObjectEnd();
}

void WriteFileJson(const FileResult& result, std::ostream& out) {
  JsonWriter json(out);
  const bool blockKept = result.analysis.success && result.analysis.blockProblem.empty();
  json.ObjectBegin();
  json.Key("schemaVersion");
  json.Number(JSON_SCHEMA_VERSION);
  WritePath(json, result.path);
  json.Key("probe");
  json.Number(result.probe);
  json.Key("success");
  json.Bool(result.Succeeded());
  json.Key("message");
  if (result.Succeeded()) {
    json.Null();
  } else {
    json.String(result.FailureMessage());
  }
  json.Key("fileSize");
  json.NumberOrNull(result.fileSize);
  json.Key("blockSize");
  json.NumberOrNull(blockKept ? std::optional<std::uint64_t>(result.analysis.block.size())
                              : std::nullopt);
  json.Key("items");
  ItemsWriter items(json);
  if (blockKept) {
    // Whether the block decodes is known already: the walk's answer is in result.decodeError.
    (void)WalkBlock(result.analysis.block,
                    [&](const Item& item, int depth) { items.Add(item, depth); });
  }
  items.Finish();
  json.Key("coverage");
  if (result.coverage) {
    WriteCoverage(json, *result.coverage);
  } else {
    json.Null();
  }
  json.Key("report");
  if (result.analysis.report) {
    json.String(ReportToUtf8(*result.analysis.report, result.fileName));
  } else {
    json.Null();
  }
  // A failure's reason and the items read before it; new keys, so "items" keeps its meaning.
  json.Key("diagnosis");
  if (result.diagnosis) {
    WriteDiagnosis(json, result);
  } else {
    json.Null();
  }
  json.Key("partialItems");
  if (result.diagnosis) {
    ItemsWriter partial(json);
    (void)WalkBlock(result.diagnosis->partialBlock,
                    [&](const Item& item, int depth) { partial.Add(item, depth); });
    partial.Finish();
  } else {
    json.Null();
  }
  // What --check finds in the file, for the page to mark beside the items; a new key as well.
  json.Key("warnings");
  WriteFindings(json, result.findings);
  // What the decoder made of the image data; a new key too.
  json.Key("picture");
  if (result.picture) {
    WritePicture(json, *result.picture);
  } else {
    json.Null();
  }
  json.ObjectEnd();
}

}  // namespace zda::dump
