// The page view of one file: one self-contained HTML document that shows the item tree beside a
// hex view of the file. It carries the file's JSON document as its model and the file's bytes, all
// of them or windows around every place worth looking at, and needs nothing from the network.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "coverage.h"
#include "examine.h"

namespace zda::dump {

enum class PageBytes { AUTO, ALL, WINDOWS };

// AUTO embeds every byte of a file up to this size, windows above it.
inline constexpr std::uint64_t PAGE_ALL_BYTES_LIMIT = 4 * 1024 * 1024;
// A window reaches this many 16-byte rows before and after the row of the place it shows.
inline constexpr std::uint64_t PAGE_WINDOW_ROWS = 2;
inline constexpr std::uint64_t PAGE_ROW_BYTES = 16;

// The ranges of the file the page carries, in order, apart and not touching: the whole file, or
// rows around the start and the end of every item, gap, overlap and claim past the end.
std::vector<ByteRange> PageWindows(const FileResult& result, PageBytes mode);

// Writes the page of a file that succeeded, reading the windows from the file; false, with the
// reason, when the file cannot be read.
[[nodiscard]] bool WriteHtmlPage(std::ostream& out, const FileResult& result, PageBytes mode,
                                 const std::string& lang, std::string* reason);

}  // namespace zda::dump
