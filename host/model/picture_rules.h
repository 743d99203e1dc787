// The rules of --check that judge the pixels: colour-map indices outside the map, alpha channels
// that hide the whole picture or hold nothing, and the Sun raster files whose Length holds the
// decoded size. Their rows are in the rules' table (CheckRules); their code is here.
#pragma once

#include <optional>
#include <vector>

#include "finding.h"
#include "host/picture/picture_header.h"

namespace zda::dump {

struct FileResult;

// Whether a rule of the pixels could find anything in a file with this header, as the analysis
// ended: the files no rule needs are not decoded by --check.
bool PixelRulesApply(const FileResult& result, const picture::PictureHeader& header);

// The findings of the pixel rules for a file whose analysis succeeded and whose picture was
// decoded (result.picture), added to findings.
void AddPictureFindings(const FileResult& result, std::vector<Finding>& findings);

// For a Sun raster run-length file the plug-in failed because its Length holds the size of the
// decoded image rather than of the stream: a finding of severity warn that takes the failure's
// place, when the stream decodes the whole image before the file ends; the failure's words are
// kept in its text. Nothing for any other file.
std::optional<Finding> DecodedSizeFinding(const FileResult& result);

}  // namespace zda::dump
