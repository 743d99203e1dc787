// Linux: code page 932 is converted with iconv; paths are bytes, shown as UTF-8 where they are.
#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace zda::dump {

namespace {

// One converter for the whole run; reset before each use.
iconv_t Cp932Converter() {
  static const iconv_t converter = iconv_open("UTF-8", "CP932");
  return converter;
}

}  // namespace

bool Cp932ToUtf8(std::string_view bytes, std::string* out) {
  out->clear();
  const iconv_t converter = Cp932Converter();
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char buffer[512];
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &next, &room);
    out->append(buffer, static_cast<std::size_t>(next - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

std::string PathToUtf8(std::string_view path) {
  return ValidUtf8(path);
}

}  // namespace zda::dump
