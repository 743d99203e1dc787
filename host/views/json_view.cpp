#include "json_view.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/system/text_encoding.h"

namespace zda::dump {

namespace {

using Json = nlohmann::ordered_json;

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

// Compact JSON text gathered in a buffer that goes to the stream in large pieces. Texts and
// numbers go through nlohmann::json's serializer, exactly as dump() writes them; names of
// members and punctuation are plain ASCII written as they are.
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out)
      : out_(out),
        serializer_(nlohmann::detail::output_adapter<char, std::string>(buffer_), ' ',
                    Json::error_handler_t::replace) {}
  ~JsonWriter() { Flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void Raw(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= FLUSH_AT) Flush();
  }

  // "name": with the comma before it unless it opens its object.
  void Key(std::string_view name, bool first = false) {
    if (!first) buffer_ += ',';
    buffer_ += '"';
    buffer_ += name;
    buffer_ += "\":";
  }

  void String(const std::string& text) {
    text_.get_ref<std::string&>() = text;  // into the capacity of the texts before
    serializer_.dump(text_, false, false, 0);
    if (buffer_.size() >= FLUSH_AT) Flush();
  }

  void Number(std::uint64_t number) {
    number_ = number;
    serializer_.dump(number_, false, false, 0);
  }

  void Signed(std::int64_t number) {
    signed_ = number;
    serializer_.dump(signed_, false, false, 0);
  }

  void Bool(bool value) { buffer_ += value ? "true" : "false"; }
  void Null() { buffer_ += "null"; }

  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  static constexpr std::size_t FLUSH_AT = 64 * 1024;

  std::ostream& out_;
  std::string buffer_;
  Json text_ = std::string();
  Json number_ = 0u;
  Json signed_ = 0;
  nlohmann::detail::serializer<Json> serializer_;
};

void WriteValue(JsonWriter& json, const ItemValue& value) {
  json.Key("kind", true);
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
  json.Raw("}");
}

// The item's members up to its children, which come last and are left open.
void OpenItem(JsonWriter& json, const Item& item) {
  json.Key("name", true);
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
    json.Raw("{");
    WriteValue(json, *item.value);
  }
  json.Key("texts");
  json.Raw("[");
  const char* separator = "{";
  for (const ItemText& text : item.texts) {
    json.Raw(separator);
    json.Key("kind", true);
    json.String(text.kind == TextKind::DESCRIPTION ? "description" : "detail");
    json.Key("text");
    json.String(Cp932ToUtf8Lossy(text.bytes));
    json.Raw("}");
    separator = ",{";
  }
  json.Raw("]");
  json.Key("children");
  json.Raw("[");
}

// Writes the items as they come, each one's children array left open until an item that is not
// its descendant arrives.
class ItemsWriter {
 public:
  explicit ItemsWriter(JsonWriter& json) : json_(json) { json_.Raw("["); }

  void Add(const Item& item, int depth) {
    // An item at depth d goes into the array at depth d: the top one, or its parent's children.
    while (arrays_.size() > static_cast<std::size_t>(depth) + 1) Close();
    json_.Raw(arrays_.back() ? ",{" : "{");
    arrays_.back() = true;
    if (item.levelMark) {
      json_.Key("levelMark", true);
      json_.Number(static_cast<std::uint64_t>(item.level));
      json_.Raw("}");
      return;
    }
    OpenItem(json_, item);
    arrays_.push_back(false);
  }

  void Finish() {
    while (arrays_.size() > 1) Close();
    json_.Raw("]");
  }

 private:
  void Close() {
    json_.Raw("]}");
    arrays_.pop_back();
  }

  JsonWriter& json_;
  std::vector<bool> arrays_{false};  // the open arrays, top first: whether each has an element
};

void WriteRange(JsonWriter& json, const ByteRange& range) {
  json.Key("offset", true);
  json.Number(range.offset);
  json.Key("size");
  json.Number(range.size);
}

void WriteRanges(JsonWriter& json, const std::vector<ByteRange>& ranges) {
  const char* separator = "[{";
  for (const ByteRange& range : ranges) {
    json.Raw(separator);
    WriteRange(json, range);
    json.Raw("}");
    separator = ",{";
  }
  json.Raw(ranges.empty() ? "[]" : "]");
}

void WriteCoverage(JsonWriter& json, const Coverage& coverage) {
  json.Key("uncovered", true);
  WriteRanges(json, coverage.uncovered);
  json.Key("overlapping");
  const char* separator = "[{";
  for (const Overlap& overlap : coverage.overlapping) {
    json.Raw(separator);
    WriteRange(json, overlap.range);
    json.Key("items");
    const char* claimantSeparator = "[{";
    for (const Claimant& claimant : overlap.claimants) {
      json.Raw(claimantSeparator);
      json.Key("name", true);
      json.String(Cp932ToUtf8Lossy(claimant.name));
      json.Key("offset");
      json.Number(claimant.offset);
      json.Key("size");
      json.Number(claimant.size);
      json.Raw("}");
      claimantSeparator = ",{";
    }
    json.Raw(overlap.claimants.empty() ? "[]}" : "]}");
    separator = ",{";
  }
  json.Raw(coverage.overlapping.empty() ? "[]" : "]");
  json.Key("beyondEnd");
  WriteRanges(json, coverage.beyondEnd);
  json.Raw("}");
}

const char* TableName(MessageTable table) {
  return table == MessageTable::STREAM ? "stream" : "plugin";
}

// Why the plug-in failed: the failure's code and reason with its figures, in words, and a hint
// when there is one.
void WriteDiagnosis(JsonWriter& json, const FileResult& result) {
  const Diagnosis& diagnosis = *result.diagnosis;
  const Failure& failure = diagnosis.failure;
  const Reason& reason = failure.reason;
  json.Raw("{");
  json.Key("table", true);
  json.String(TableName(failure.table));
  json.Key("code");
  json.Number(static_cast<std::uint64_t>(static_cast<std::uint32_t>(failure.code)));
  json.Key("message");
  json.String(Cp932ToUtf8Lossy(diagnosis.message));
  json.Key("reason");
  json.String(ReasonKindName(reason));
  json.Key("structure");
  if (reason.structure != nullptr) {
    json.String(reason.structure);
  } else {
    json.Null();
  }
  json.Key("field");
  if (reason.field != nullptr) {
    json.String(reason.field);
  } else {
    json.Null();
  }
  // A reason about the file as a whole (empty, not opened) names no place in it.
  const bool placed = ReasonHasPlace(reason);
  json.Key("offset");
  if (placed) {
    json.Number(reason.offset);
  } else {
    json.Null();
  }
  json.Key("size");
  if (placed) {
    json.Number(reason.size);
  } else {
    json.Null();
  }
  json.Key("values");
  json.Raw("{");
  bool first = true;
  for (const ReasonValue& value : ReasonValues(reason)) {
    json.Key(value.name, first);
    json.Signed(value.value);
    first = false;
  }
  json.Raw("}");
  json.Key("text");
  json.String(Cp932ToUtf8Lossy(diagnosis.text));
  json.Key("hint");
  const std::string hint = Hint(diagnosis, result.path, result.language);
  if (hint.empty()) {
    json.Null();
  } else {
    json.String(hint);
  }
  json.Raw("}");
}

// The findings as --check --json writes a file's reasons.
void WriteFindings(JsonWriter& json, const std::vector<Finding>& findings) {
  json.Raw("[");
  bool first = true;
  for (const Finding& finding : findings) {
    json.Raw(first ? "{" : ",{");
    first = false;
    json.Key("id", true);
    json.String(finding.id);
    json.Key("severity");
    json.String(std::string(SeverityName(finding.severity)));
    json.Key("offset");
    if (finding.offset) {
      json.Number(*finding.offset);
    } else {
      json.Null();
    }
    json.Key("size");
    json.Number(finding.size);
    json.Key("text");
    json.String(finding.text);
    json.Raw("}");
  }
  json.Raw("]");
}

// What the decoder made of the image data, as the tree's picture section says it.
void WritePicture(JsonWriter& json, const PictureFacts& facts) {
  const picture::PictureSummary& summary = facts.summary;
  const picture::StopPlace& stop = summary.stop;
  json.Raw("{");
  json.Key("width", true);
  json.Number(facts.header.width);
  json.Key("height");
  json.Number(facts.header.height);
  json.Key("pixelsNeeded");
  json.Number(summary.pixelsNeeded);
  json.Key("pixelsDecoded");
  json.Number(summary.pixelsDecoded);
  json.Key("stop");
  json.Raw("{");
  json.Key("reason", true);
  json.String(std::string(StopReasonName(stop.reason)));
  const bool placed = stop.reason == picture::StopReason::FileEnds ||
                      stop.reason == picture::StopReason::PacketCrossesImageEnd;
  json.Key("text");
  if (stop.reason == picture::StopReason::Complete) {
    json.Null();
  } else {
    json.String(stop.detail);
  }
  json.Key("offset");
  if (placed) {
    json.Number(stop.offset);
  } else {
    json.Null();
  }
  json.Key("row");
  if (placed) {
    json.Number(stop.storedRow);
  } else {
    json.Null();
  }
  json.Key("column");
  if (placed) {
    json.Number(stop.column);
  } else {
    json.Null();
  }
  json.Key("packet");
  if (placed && stop.inPacket) {
    json.Number(stop.packetNumber);
  } else {
    json.Null();
  }
  json.Raw("}");
  json.Key("alpha");
  json.String(std::string(AlphaName(summary.alpha)));
  json.Key("outsideMap");
  json.Raw("{");
  json.Key("count", true);
  json.Number(summary.outsideMap.count);
  json.Key("firstOffset");
  if (summary.outsideMap.count != 0) {
    json.Number(summary.outsideMap.firstOffset);
  } else {
    json.Null();
  }
  json.Raw("}");
  json.Raw("}");
}

}  // namespace

void WriteFileJson(const FileResult& result, std::ostream& out) {
  JsonWriter json(out);
  const bool blockKept = result.analysis.success && result.analysis.blockProblem.empty();
  json.Raw("{");
  json.Key("schemaVersion", true);
  json.Number(JSON_SCHEMA_VERSION);
  json.Key("path");
  const std::string path = ValidUtf8(result.path);
  json.String(path);
  // A name that is not UTF-8 loses bytes in "path"; its exact bytes follow in hexadecimal.
  if (path != result.path) {
    json.Key("pathBytes");
    json.String(HexBytes(result.path));
  }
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
  if (result.fileSize) {
    json.Number(*result.fileSize);
  } else {
    json.Null();
  }
  json.Key("blockSize");
  if (blockKept) {
    json.Number(result.analysis.block.size());
  } else {
    json.Null();
  }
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
    json.Raw("{");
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
  json.Raw("}");
}

}  // namespace zda::dump
