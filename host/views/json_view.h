// The JSON view of one file: one document with the path, the probe answer, success or the
// message, the items as a nested tree, the coverage and the report. Texts are UTF-8. The document
// is written item by item as the block is read, so its size does not bound what it costs to make.
#pragma once

#include <ostream>

#include "host/model/examine.h"
#include "json_writer.h"

namespace zda::dump {

// The document of one file on one line, without a line end. Its bytes are those of the whole
// document built as an nlohmann::ordered_json (members in the order above, an item's children
// last) and dumped compactly with invalid UTF-8 replaced (JsonWriter).
void WriteFileJson(const FileResult& result, std::ostream& out);

// The members "path" and, for a path that is not UTF-8, "pathBytes": its bytes in hexadecimal.
void WritePath(JsonWriter& json, const std::string& path);
// A finding as an object: "id", "severity", "offset" (or null), "size", "text".
void WriteFinding(JsonWriter& json, const Finding& finding);

}  // namespace zda::dump
