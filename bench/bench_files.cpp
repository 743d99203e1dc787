#include "bench_files.h"

#include <vector>

#include "support/tga_builder.h"

namespace zda::bench {

test::Bytes DeveloperDirectoryTga(std::uint32_t entries) {
  test::TgaHeaderFields header = test::TrueColorHeader(2, 1, 8);
  header.imageType = 3;
  test::TgaBuilder tga(header);
  tga.Append({1, 2});
  const std::uint32_t field = tga.AppendFill(16, 0xAB);
  const std::vector<test::TgaDeveloperEntryFields> list(entries, {7, field, 16});
  const std::uint32_t directory = tga.AppendDeveloperDirectory(list);
  tga.AppendFooter(0, directory);
  return tga.bytes();
}

}  // namespace zda::bench
