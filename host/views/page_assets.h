// The parts of the page zda-dump writes, carried in the program (written at build time by
// cmake/embed_files.cmake): the style as host/page/page.css is on disk; the script, the modules
// under host/page/ joined by cmake/join_page.cmake; the document, with the digests of both in its
// content security policy.
#pragma once

#include <string_view>

namespace zda::dump {

extern const std::string_view PAGE_HTML;  // the document, with @NAME@ where the parts go
extern const std::string_view PAGE_CSS;
extern const std::string_view PAGE_JS;

}  // namespace zda::dump
