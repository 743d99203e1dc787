// A file's entry in the report of --check --report, as a worker sends it to the parent beside
// the file's line: each field as its length, a colon and its bytes, so that any path fits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/views/collection_report.h"

namespace zda::dump {

std::string EncodeReportEntry(const ReportEntry& entry);
// Nothing when the bytes are not an entry that EncodeReportEntry wrote.
std::optional<ReportEntry> DecodeReportEntry(std::string_view bytes);

}  // namespace zda::dump
