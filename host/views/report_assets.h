// The parts of the report --check --report writes, carried in the program as the file page's are
// (page_assets.h): the style and script of host/views/report_page/, the document with the digests
// of both in its content security policy.
#pragma once

#include <string_view>

namespace zda::dump {

extern const std::string_view REPORT_HTML;  // the document, with @NAME@ where the parts go
extern const std::string_view REPORT_CSS;
extern const std::string_view REPORT_JS;

}  // namespace zda::dump
