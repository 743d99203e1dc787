/*
 * Writes a self-contained HTML page by copying a template and filling its @NAME@ markers as they
 * are met. The model is the file's JSON, sent through a stream buffer that escapes '<'; the bytes
 * are read from the file again and embedded as Base64 windows. PageWindows decides whether one
 * window holds the whole file or several lie around the places of interest. Output goes straight
 * to the stream, so a failure midway returns false with a reason but leaves a partial page behind.
 */
#include "html_page.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <streambuf>
#include <string_view>

#include "block_decoder.h"
#include "json_view.h"
#include "page_assets.h"
#include "platform.h"
#include "terminal_text.h"

namespace zda::dump {

namespace {

// Passes text on with every '<' written as the JSON escape \u003c, so that no text of the file
// (an image ID of "</script>") can end the script element that holds the model. '<' can only
// stand inside a JSON string, where the escape reads back as the same character.
class ScriptSafeBuffer : public std::streambuf {
 public:
  // Sets up no buffer of its own, so single characters arrive in overflow and longer runs in
  // xsputn, both ending in Put. The target is borrowed and has to outlive this object.
  explicit ScriptSafeBuffer(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type character) override {
    // An end-of-file argument carries no character to write; the answer has to differ from eof,
    // which would mean failure.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
    const char text = traits_type::to_char_type(character);
    return Put(&text, 1) ? character : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    // A failure reports 0 even when part of the text has already reached the target.
    return Put(text, count) ? count : 0;
  }

 private:
  bool Put(const char* text, std::streamsize count) {
    static constexpr std::string_view ESCAPE = "\\u003c";
    const std::string_view all(text, static_cast<std::size_t>(count));
    for (std::size_t start = 0; start < all.size();) {
      // Clamping turns "not found" into the end of the text. For "a<b" the first round passes on
      // "a" and the escape and sets start to 2; the second passes on "b" and leaves the loop.
      const std::size_t less = std::min(all.find('<', start), all.size());
      const auto part = static_cast<std::streamsize>(less - start);
      if (target_->sputn(all.data() + start, part) != part) return false;
      if (less == all.size()) break;
      if (target_->sputn(ESCAPE.data(), ESCAPE.size()) !=
          static_cast<std::streamsize>(ESCAPE.size())) {
        return false;
      }
      start = less + 1;
    }
    return true;
  }

  std::streambuf* target_;
};

// The file's JSON document, as --json writes it but without the line end.
void WriteJsonDocument(std::ostream& out, const FileResult& result) {
  WriteFileJson(result, out);
}

// Every item of the file's block, parents before their children.
void VisitBlockItems(const FileResult& result,
                     const std::function<void(const Item& item, int depth)>& visit) {
  // Only a file that succeeded gets a page, so its block decodes to the end.
  (void)WalkBlock(result.analysis.block, visit);
}

void WriteModel(std::ostream& out, const FileResult& result) {
  ScriptSafeBuffer safe(out.rdbuf());
  std::ostream escaped(&safe);
  WriteJsonDocument(escaped, result);
  // The inner stream shares only the buffer with out, so its error state has to be carried over by
  // hand, or the final test in WriteHtmlPage would miss it.
  if (!escaped) out.setstate(std::ios::badbit);
}

// Goes through the input once, so the & of an inserted entity is not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char character : text) {
    switch (character) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += character;
    }
  }
  return escaped;
}

// Three bytes become four digits of 6 bits. A rest is filled with zero bits and padded: the single
// byte "M" (77) gives the digits 19 and 16, hence "TQ==". The casts to unsigned char keep bytes
// from 0x80 up from being sign-extended into the neighbouring bits.
void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const auto group =
        (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8) |
        static_cast<unsigned char>(bytes[at + 2]);
    for (const int shift : {18, 12, 6, 0}) out += DIGITS[(group >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - at;
  if (rest == 0) return;
  std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
  if (rest == 2)
    group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  out += DIGITS[(group >> 18) & 63];
  out += DIGITS[(group >> 12) & 63];
  out += rest == 2 ? DIGITS[(group >> 6) & 63] : '=';
  out += '=';
}

// The places a window is centred on: both ends of every item and of every range of the coverage,
// and both ends of the file.
std::vector<std::uint64_t> WindowPlaces(const FileResult& result, std::uint64_t fileSize) {
  // The list may be unsorted, hold duplicates and reach past the end of the file; MergedWindows
  // deals with all three.
  std::vector<std::uint64_t> places = {0, fileSize};
  VisitBlockItems(result, [&](const Item& item, int) {
    if (item.levelMark || !item.offset) return;
    places.push_back(*item.offset);
    if (item.size) places.push_back(*item.offset + *item.size);
  });
  if (result.coverage) {
    const auto add = [&](const ByteRange& range) {
      places.push_back(range.offset);
      places.push_back(range.offset + range.size);
    };
    for (const ByteRange& gap : result.coverage->uncovered) add(gap);
    for (const Overlap& overlap : result.coverage->overlapping) add(overlap.range);
    for (const ByteRange& beyond : result.coverage->beyondEnd) add(beyond);
  }
  return places;
}

// Rows around a place; the place just past a range is its end, so the row before it counts.
ByteRange WindowAround(std::uint64_t place, std::uint64_t fileSize) {
  const std::uint64_t row = place / PAGE_ROW_BYTES;
  // Compared before subtracting, because the unsigned difference would wrap near the start of the
  // file. With rows of 16 bytes and 4 rows to each side, place 100 lies in row 6 and its window
  // runs from 32 up to, not including, 176.
  const std::uint64_t first = row > PAGE_WINDOW_ROWS ? row - PAGE_WINDOW_ROWS : 0;
  const std::uint64_t start = first * PAGE_ROW_BYTES;
  const std::uint64_t end = std::min(fileSize, (row + PAGE_WINDOW_ROWS + 1) * PAGE_ROW_BYTES);
  return ByteRange{start, end > start ? end - start : 0};
}

// Sorted places give windows with rising starts, so each new one needs comparing only with the
// last. Touching windows are joined too: 0 to 96 and 96 to 160 become 0 to 160. The result is
// ordered and free of overlaps.
std::vector<ByteRange> MergedWindows(std::vector<std::uint64_t> places, std::uint64_t fileSize) {
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::vector<ByteRange> windows;
  for (const std::uint64_t place : places) {
    if (place > fileSize) break;
    const ByteRange window = WindowAround(place, fileSize);
    if (window.size == 0) continue;
    if (!windows.empty() && windows.back().offset + windows.back().size >= window.offset) {
      ByteRange& last = windows.back();
      last.size = std::max(last.offset + last.size, window.offset + window.size) - last.offset;
    } else {
      windows.push_back(window);
    }
  }
  return windows;
}

bool WriteBytes(std::ostream& out, const FileResult& result, PageBytes mode, std::string* reason) {
  const std::uint64_t fileSize = result.fileSize.value_or(0);
  const std::vector<ByteRange> windows = PageWindows(result, mode);
  // Derived from the windows and not from the mode, since windows around many places can merge
  // into one that covers the whole file.
  const bool all = windows.size() == 1 && windows.front().size == fileSize;
  std::ifstream file(ArgumentPath(result.readFrom), std::ios::binary);
  // An empty or unmeasured file has no windows to read, so failing to open it does not matter.
  if (!file && fileSize > 0) {
    *reason = "cannot read the file's bytes";
    return false;
  }
  out << "{\"fileSize\":" << fileSize << ",\"all\":" << (all ? "true" : "false")
      << ",\"windows\":[";
  std::string bytes;
  std::string encoded;
  bool first = true;
  for (const ByteRange& window : windows) {
    bytes.resize(window.size);
    file.seekg(static_cast<std::streamoff>(window.offset));
    // A short read is a failure as well, for instance when the file has shrunk since it was
    // measured.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(window.size))) {
      *reason = "cannot read the file's bytes at " + std::to_string(window.offset);
      return false;
    }
    encoded.clear();
    AppendBase64(encoded, bytes);
    out << (first ? "" : ",") << "[" << window.offset << ",\"" << encoded << "\"]";
    first = false;
  }
  out << "]}";
  return true;
}

// The template's parts between its @NAME@ markers, each written by the function of its name.
bool WriteFromTemplate(std::ostream& out, const FileResult& result, PageBytes mode,
                       const std::string& lang, std::string* reason) {
  std::string_view rest = PAGE_HTML;
  while (true) {
    const std::size_t open = rest.find('@');
    const std::size_t close = open == std::string_view::npos ? open : rest.find('@', open + 1);
    // An @ without a partner is no marker, so the remaining template is written as it stands and
    // the page is complete.
    if (close == std::string_view::npos) {
      out << rest;
      return true;
    }
    out << rest.substr(0, open);
    const std::string_view marker = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (marker == "LANG") {
      out << lang;
    } else if (marker == "TITLE") {
      out << HtmlEscaped(DisplayArgument(result.path));
    } else if (marker == "STYLE") {
      // Inserted text is not searched for markers, so an @media rule in a style or an @ in a file
      // name stays as it is.
      out << PAGE_CSS;
    } else if (marker == "SCRIPT") {
      out << PAGE_JS;
    } else if (marker == "MODEL") {
      WriteModel(out, result);
    } else if (marker == "BYTES") {
      if (!WriteBytes(out, result, mode, reason)) return false;
    } else {
      // An unknown name goes back out with both its signs, so ordinary text between two @
      // survives.
      out << '@' << marker << '@';
    }
  }
}

}  // namespace

// An unknown size counts as 0 and gives no windows. For AUTO the limit is inclusive: a file of
// exactly PAGE_ALL_BYTES_LIMIT bytes is carried whole.
std::vector<ByteRange> PageWindows(const FileResult& result, PageBytes mode) {
  const std::uint64_t fileSize = result.fileSize.value_or(0);
  if (fileSize == 0) return {};
  const bool all =
      mode == PageBytes::ALL || (mode == PageBytes::AUTO && fileSize <= PAGE_ALL_BYTES_LIMIT);
  if (all) return {ByteRange{0, fileSize}};
  return MergedWindows(WindowPlaces(result, fileSize), fileSize);
}

bool WriteHtmlPage(std::ostream& out, const FileResult& result, PageBytes mode,
                   const std::string& lang, std::string* reason) {
  if (!WriteFromTemplate(out, result, mode, lang, reason)) return false;
  // Flushed before the test, so that an error while writing out buffered text is still noticed.
  out.flush();
  if (!out) {
    *reason = "cannot write the page";
    return false;
  }
  return true;
}

}  // namespace zda::dump
