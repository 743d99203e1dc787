// The parts of the page zda-dump writes, the files under host/page/ as they are on disk, carried
// in the program (written at build time by cmake/embed_files.cmake).
#pragma once

#include <string_view>

namespace zda::dump {

extern const std::string_view PAGE_HTML;  // the document, with @NAME@ where the parts go
extern const std::string_view PAGE_CSS;
extern const std::string_view PAGE_JS;

}  // namespace zda::dump
