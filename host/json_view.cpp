/*
 * Builds the JSON document for one examined file as a tree of values. FileToJson fills the outer
 * object, ItemToJson recurses through the decoded items, and the helpers above them turn values,
 * ranges and coverage into fragments. The ordered JSON type keeps keys in insertion order, so the
 * order of the assignments is the order a reader of the output sees. Byte strings are converted to
 * UTF-8 or hexadecimal before they are stored.
 */
#include "json_view.h"

#include <cstdio>

#include "platform.h"
#include "text_encoding.h"

namespace zda::dump {

namespace {

using Json = nlohmann::ordered_json;

// The first key of every document; raised when a key changes meaning or goes, not when one is
// added.
constexpr int JSON_SCHEMA_VERSION = 1;

std::string HexBytes(const std::string& bytes) {
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const char byte : bytes) {
    // Room for two digits and the NUL. The cast matters where char is signed: byte E3 would
    // otherwise widen to ffffffe3 and be cut to "fff".
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    hex += pair;
  }
  return hex;
}

Json ValueToJson(const ItemValue& value) {
  Json json;
  json["kind"] = value.kind;
  json["bytes"] = HexBytes(value.bytes);
  // Bytes 34 12 give "3412" in "bytes", in block order, but 4660 (0x1234) here, because
  // ValueNumber reads the least significant byte first.
  if (const auto number = ValueNumber(value)) json["number"] = *number;
  if (value.kind == 1) json["text"] = Cp932ToUtf8Lossy(value.bytes);
  return json;
}

Json RangeToJson(const ByteRange& range) {
  return Json{{"offset", range.offset}, {"size", range.size}};
}

Json CoverageToJson(const Coverage& coverage) {
  Json json;
  // Setting each array first makes an empty list come out as [] rather than as a missing key.
  json["uncovered"] = Json::array();
  for (const ByteRange& gap : coverage.uncovered) json["uncovered"].push_back(RangeToJson(gap));
  json["overlapping"] = Json::array();
  for (const Overlap& overlap : coverage.overlapping) {
    Json entry = RangeToJson(overlap.range);
    entry["items"] = Json::array();
    for (const Claimant& claimant : overlap.claimants) {
      // The claimant's own offset and size, which may reach beyond the overlap that lists it.
      entry["items"].push_back(Json{{"name", Cp932ToUtf8Lossy(claimant.name)},
                                    {"offset", claimant.offset},
                                    {"size", claimant.size}});
    }
    json["overlapping"].push_back(std::move(entry));
  }
  json["beyondEnd"] = Json::array();
  for (const ByteRange& beyond : coverage.beyondEnd) {
    json["beyondEnd"].push_back(RangeToJson(beyond));
  }
  return json;
}

}  // namespace

Json ItemToJson(const Item& item) {
  // A mark has no name, texts or children, so readers must test for this key first.
  if (item.levelMark) return Json{{"levelMark", item.level}};
  Json json;
  // The file name comes from the path the host gave, so it is in the path's encoding.
  json["name"] = item.level == 0 ? PathToUtf8(item.name) : Cp932ToUtf8Lossy(item.name);
  json["level"] = item.level;
  // In an item, an absent offset, size or value leaves its key out, while "texts" and "children"
  // are there even when empty.
  if (item.offset) json["offset"] = *item.offset;
  if (item.size) json["size"] = *item.size;
  if (item.value) json["value"] = ValueToJson(*item.value);
  json["texts"] = Json::array();
  for (const ItemText& text : item.texts) {
    json["texts"].push_back(
        Json{{"kind", text.kind == TextKind::DESCRIPTION ? "description" : "detail"},
             {"text", Cp932ToUtf8Lossy(text.bytes)}});
  }
  json["children"] = Json::array();
  for (const Item& child : item.children) json["children"].push_back(ItemToJson(child));
  return json;
}

Json FileToJson(const FileResult& result) {
  Json json;
  json["schemaVersion"] = JSON_SCHEMA_VERSION;
  json["path"] = ValidUtf8(result.path);
  // A name that is not UTF-8 loses bytes in "path"; its exact bytes follow in hexadecimal.
  if (json["path"].get_ref<const std::string&>() != result.path) {
    json["pathBytes"] = HexBytes(result.path);
  }
  json["probe"] = result.probe;
  json["success"] = result.Succeeded();
  json["message"] = result.Succeeded() ? Json() : Json(result.FailureMessage());
  // Tests presence, not value: an empty file gives 0, an unknown size null.
  json["fileSize"] = result.fileSize ? Json(*result.fileSize) : Json();
  json["blockSize"] = result.analysis.success && result.analysis.blockProblem.empty()
                          ? Json(result.analysis.block.size())
                          : Json();
  json["items"] = Json::array();
  for (const Item& item : result.decoded.items) json["items"].push_back(ItemToJson(item));
  // Null means coverage was not computed; an object with three empty arrays means it found nothing
  // to report.
  json["coverage"] = result.coverage ? CoverageToJson(*result.coverage) : Json();
  json["report"] = result.analysis.report ? Json(ReportToUtf8(*result.analysis.report)) : Json();
  return json;
}

}  // namespace zda::dump
