#include "html_page.h"

#include <algorithm>
#include <functional>
#include <streambuf>
#include <string_view>
#include <utility>

#include "host/model/block_decoder.h"
#include "host/model/picture.h"
#include "host/system/terminal_text.h"
#include "json_view.h"
#include "json_writer.h"
#include "page_assets.h"
#include "page_picture.h"

namespace zda::dump {

namespace {

// Passes text on with every '<' written as the JSON escape \u003c, so that no text of the file
// (an image ID of "</script>") can end the script element that holds the model. '<' can only
// stand inside a JSON string, where the escape reads back as the same character.
class ScriptSafeBuffer : public std::streambuf {
 public:
  explicit ScriptSafeBuffer(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type character) override {
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
    const char text = traits_type::to_char_type(character);
    return Put(&text, 1) ? character : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return Put(text, count) ? count : 0;
  }

 private:
  bool Put(const char* text, std::streamsize count) {
    static constexpr std::string_view ESCAPE = "\\u003c";
    const std::string_view all(text, static_cast<std::size_t>(count));
    for (std::size_t start = 0; start < all.size();) {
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

// Every item of the block the page shows (a success's, or the items read before a failure),
// parents before their children.
void VisitBlockItems(const FileResult& result,
                     const std::function<void(const Item& item, int depth)>& visit) {
  (void)WalkBlock(ShownBlock(result), visit);
}

void WriteModel(std::ostream& out, const FileResult& result) {
  ScriptSafeBuffer safe(out.rdbuf());
  std::ostream escaped(&safe);
  WriteJsonDocument(escaped, result);
  if (!escaped) out.setstate(std::ios::badbit);
}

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

// The carried bytes, one window after another, cut into pieces of PAGE_PIECE_BYTES: each piece is
// the base64 text of one element, so the page holds no text longer than a piece and the script
// decodes a piece only when it shows one of its bytes. The preview's pixels are cut the same way,
// in elements of their own class.
class PieceWriter {
 public:
  explicit PieceWriter(std::ostream& out, std::string_view kind = "zda-piece")
      : out_(out), kind_(kind) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      if (inPiece_ == 0) out_ << "<script type=\"text/plain\" class=\"" << kind_ << "\">";
      const std::size_t take = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes.size(), PAGE_PIECE_BYTES - inPiece_));
      pending_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      inPiece_ += take;
      // Whole groups of three go out now; a piece is whole groups, so its end leaves none behind.
      const std::size_t whole = pending_.size() - pending_.size() % 3;
      Encode(std::string_view(pending_).substr(0, whole));
      pending_.erase(0, whole);
      if (inPiece_ == PAGE_PIECE_BYTES) ClosePiece();
    }
  }

  void Finish() {
    if (inPiece_ == 0) return;
    Encode(pending_);
    pending_.clear();
    ClosePiece();
  }

 private:
  void Encode(std::string_view bytes) {
    encoded_.clear();
    AppendBase64(encoded_, bytes);
    out_ << encoded_;
  }

  void ClosePiece() {
    out_ << "</script>\n";
    inPiece_ = 0;
  }

  std::ostream& out_;
  std::string_view kind_;
  std::uint64_t inPiece_ = 0;
  std::string pending_;
  std::string encoded_;
};

// The places a window is centred on: both ends of every item and of every range of the coverage,
// and both ends of the file.
std::vector<std::uint64_t> WindowPlaces(const FileResult& result, std::uint64_t fileSize) {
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
  // Where a failed analysis stopped.
  if (result.diagnosis && ReasonHasPlace(result.diagnosis->failure.reason)) {
    const Reason& reason = result.diagnosis->failure.reason;
    places.push_back(reason.offset);
    places.push_back(reason.offset + reason.size);
  }
  return places;
}

// Rows around a place; the place just past a range is its end, so the row before it counts.
ByteRange WindowAround(std::uint64_t place, std::uint64_t fileSize) {
  const std::uint64_t row = place / PAGE_ROW_BYTES;
  const std::uint64_t first = row > PAGE_WINDOW_ROWS ? row - PAGE_WINDOW_ROWS : 0;
  const std::uint64_t start = first * PAGE_ROW_BYTES;
  const std::uint64_t end = std::min(fileSize, (row + PAGE_WINDOW_ROWS + 1) * PAGE_ROW_BYTES);
  return ByteRange{start, end > start ? end - start : 0};
}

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

// What the script needs to find a byte among the pieces.
void WriteBytesIndex(std::ostream& out, const PagePlan& plan, std::uint64_t fileSize) {
  JsonWriter json(out);
  json.ObjectBegin();
  json.Key("fileSize");
  json.Number(fileSize);
  json.Key("all");
  json.Bool(plan.all);
  json.Key("capped");
  json.Bool(plan.capped);
  json.Key("limit");
  json.Number(PAGE_MAX_CARRIED_BYTES);
  json.Key("pieceSize");
  json.Number(PAGE_PIECE_BYTES);
  // Each window as [offset, size].
  json.Key("windows");
  json.ArrayBegin();
  for (const ByteRange& window : plan.windows) {
    json.ArrayBegin();
    json.Number(window.offset);
    json.Number(window.size);
    json.ArrayEnd();
  }
  json.ArrayEnd();
  json.ObjectEnd();
}

// The picture beside the tree: its description for the script, then the preview's pixels. A file
// the plug-in's probe does not take (a name it does not know, no magic number) has none.
void WritePicture(std::ostream& out, const FileResult& result) {
  PagePicture picture;
  if (result.fileSize.value_or(0) != 0 && result.probe != 0) {
    if (const std::unique_ptr<picture::ByteSource> source = PictureSourceOf(result)) {
      picture = MakePagePicture(*source);
    }
  }
  out << "<script type=\"application/json\" id=\"zda-picture\">"
      << (picture.shown ? picture.json : "null") << "</script>\n";
  PieceWriter pieces(out, "zda-preview");
  pieces.Add(picture.preview);
  pieces.Finish();
}

}  // namespace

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

bool WriteTemplate(std::ostream& out, std::string_view document,
                   const std::function<bool(std::string_view marker)>& fill) {
  std::string_view rest = document;
  while (true) {
    const std::size_t open = rest.find('@');
    const std::size_t close = open == std::string_view::npos ? open : rest.find('@', open + 1);
    if (close == std::string_view::npos) {
      out << rest;
      return true;
    }
    out << rest.substr(0, open);
    const std::string_view marker = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (!fill(marker)) return false;
  }
}

PagePlan PlanPage(const FileResult& result, PageBytes mode) {
  PagePlan plan;
  const std::uint64_t fileSize = result.fileSize.value_or(0);
  if (fileSize == 0) {
    plan.all = true;
    return plan;
  }
  const bool fits = fileSize <= PAGE_MAX_CARRIED_BYTES;
  plan.all = fits && (mode == PageBytes::ALL ||
                      (mode == PageBytes::AUTO && fileSize <= PAGE_ALL_BYTES_LIMIT));
  plan.capped = !fits && mode == PageBytes::ALL;
  plan.windows = plan.all ? std::vector<ByteRange>{ByteRange{0, fileSize}}
                          : MergedWindows(WindowPlaces(result, fileSize), fileSize);
  return plan;
}

HtmlPage::HtmlPage(const FileResult& result, PageBytes mode, std::string lang)
    : result_(result), lang_(std::move(lang)), plan_(PlanPage(result, mode)) {}

bool HtmlPage::Open(std::string* reason) {
  const std::uint64_t fileSize = result_.fileSize.value_or(0);
  if (fileSize == 0) return true;
  // The file the examination opened, or opened here for a result that read none.
  file_ = result_.bytes ? result_.bytes : OpenFileBytes(result_.readFrom);
  const std::optional<std::uint64_t> size = file_->Size();
  if (!size) {
    *reason = "cannot read the file's bytes";
    return false;
  }
  // A file that changed since it was analysed would not give the bytes the model describes.
  if (*size != fileSize) {
    *reason = "the file changed while it was read";
    return false;
  }
  return true;
}

bool HtmlPage::WriteBytes(std::ostream& out, std::string* reason) {
  static constexpr std::uint64_t CHUNK = 64 * 1024;
  PieceWriter pieces(out);
  std::string bytes;
  for (const ByteRange& window : plan_.windows) {
    for (std::uint64_t done = 0; done < window.size;) {
      const std::uint64_t part = std::min(CHUNK, window.size - done);
      bytes.resize(static_cast<std::size_t>(part));
      const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                         bytes.size());
      if (file_->ReadAt(window.offset + done, into) != into.size()) {
        *reason = "cannot read the file's bytes at " + std::to_string(window.offset + done);
        return false;
      }
      pieces.Add(bytes);
      done += part;
    }
  }
  pieces.Finish();
  return true;
}

// The template's parts between its @NAME@ markers, each written by the function of its name.
bool HtmlPage::Write(std::ostream& out, std::string* reason) {
  const bool written = WriteTemplate(out, PAGE_HTML, [&](std::string_view marker) {
    if (marker == "LANG") {
      out << lang_;
    } else if (marker == "TITLE") {
      out << HtmlEscaped(DisplayArgument(result_.path));
    } else if (marker == "STYLE") {
      out << PAGE_CSS;
    } else if (marker == "SCRIPT") {
      out << PAGE_JS;
    } else if (marker == "MODEL") {
      WriteModel(out, result_);
    } else if (marker == "BYTES") {
      WriteBytesIndex(out, plan_, result_.fileSize.value_or(0));
    } else if (marker == "PICTURE") {
      WritePicture(out, result_);
    } else if (marker == "PIECES") {
      return WriteBytes(out, reason);
    } else {
      out << '@' << marker << '@';
    }
    return true;
  });
  if (!written) return false;
  out.flush();
  if (!out) {
    *reason = "cannot write the page";
    return false;
  }
  return true;
}

}  // namespace zda::dump
