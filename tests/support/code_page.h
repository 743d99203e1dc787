// The plug-in's Japanese texts are code page 932 bytes; tests compare them as UTF-8.
#pragma once

#include <string>

namespace zda::test {

// Converts code page 932 bytes to UTF-8 with the C library's converter; "<invalid>" when a byte
// sequence has no mapping, "<no converter>" without a converter for code page 932.
std::string Cp932ToUtf8(const std::string& text);

}  // namespace zda::test
