/*
 * Converts the whole text in a single iconv call, which needs an output buffer big enough from the
 * start.
 */
#include "support/code_page.h"

#include <iconv.h>

namespace zda::test {

std::string Cp932ToUtf8(const std::string& text) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string in = text;
  // Three bytes per input byte is the worst case: half-width katakana grow from one byte to three.
  std::string out(text.size() * 3 + 1, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1) || inLeft != 0) return "<invalid>";
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace zda::test
