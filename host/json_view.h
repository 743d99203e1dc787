// The JSON view of one file: one document with the path, the probe answer, success or the
// message, the items as a nested tree, the coverage and the report. Texts are UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include "examine.h"

namespace zda::dump {

nlohmann::ordered_json ItemToJson(const Item& item);
nlohmann::ordered_json FileToJson(const FileResult& result);

}  // namespace zda::dump
