#include "analysis/analyzer_context.h"

namespace zda {

// Placeholder until the report lands: makes no report.
void AnalyzerContext::BuildTextReport(HLOCAL* /*reportHandle*/, const char* /*fileName*/,
                                      const ReportSummary* /*reportSummary*/) noexcept {}

}  // namespace zda
