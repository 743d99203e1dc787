// The page view of one file: one self-contained HTML document that shows the item tree beside a
// hex view of the file. It carries the file's JSON document as its model and the file's bytes, all
// of them or windows around every place worth looking at, and needs nothing from the network.
// The page is written as it is made: what it costs does not grow with the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/coverage.h"
#include "host/model/examine.h"

namespace zda::dump {

enum class PageBytes { AUTO, ALL, WINDOWS };

// AUTO carries every byte of a file up to this size, windows above it.
inline constexpr std::uint64_t PAGE_ALL_BYTES_LIMIT = 4 * 1024 * 1024;
// No page carries more of a file than this: past it a browser takes too long to open the page,
// and past about 384 MiB its bytes no longer fit the longest text a browser holds. ALL falls back
// to windows above it.
inline constexpr std::uint64_t PAGE_MAX_CARRIED_BYTES = 64 * 1024 * 1024;
// The carried bytes are cut into pieces of this size, each in its own element, so that the page
// holds no long text and decodes only the pieces it shows (a multiple of 3: no base64 padding
// but at the very end).
inline constexpr std::uint64_t PAGE_PIECE_BYTES = 3 * 256 * 1024;
// A window reaches this many 16-byte rows before and after the row of the place it shows.
inline constexpr std::uint64_t PAGE_WINDOW_ROWS = 2;
inline constexpr std::uint64_t PAGE_ROW_BYTES = 16;

// The bytes a page carries.
struct PagePlan {
  // The ranges of the file, in order, apart and not touching: the whole file, or rows around the
  // start and the end of every item, gap, overlap and claim past the end.
  std::vector<ByteRange> windows;
  bool all = false;     // the windows are the whole file
  bool capped = false;  // every byte was asked for, but the file is larger than a page carries
};

PagePlan PlanPage(const FileResult& result, PageBytes mode);

// Text with & < > " written as HTML's character references.
std::string HtmlEscaped(std::string_view text);

// Writes a page's document, each @NAME@ marker in it replaced by what fill writes for NAME; a
// fill that gives false (a failure it said itself) ends the page, and WriteTemplate gives false.
[[nodiscard]] bool WriteTemplate(std::ostream& out, std::string_view document,
                                 const std::function<bool(std::string_view marker)>& fill);

// The page of a file: of what the analysis found, or of a failure with the items read before it.
// Open reads nothing yet but makes sure the file is there as it
// was analysed, so that a file that cannot be read fails before anything is written.
class HtmlPage {
 public:
  HtmlPage(const FileResult& result, PageBytes mode, std::string lang);

  [[nodiscard]] bool Open(std::string* reason);
  const PagePlan& Plan() const { return plan_; }
  // Writes the page; false, with the reason, when the file cannot be read after all.
  [[nodiscard]] bool Write(std::ostream& out, std::string* reason);

 private:
  [[nodiscard]] bool WriteBytes(std::ostream& out, std::string* reason);

  const FileResult& result_;
  std::string lang_;
  PagePlan plan_;
  std::shared_ptr<FileBytes> file_;
};

}  // namespace zda::dump
