/*
 * Renders one examined file as a text tree for a terminal. RenderTree writes a title line and
 * stops there when the analysis failed or its block has a problem. Otherwise it builds a
 * TreeWriter, whose Columns walk the items once to settle the widths, and a second walk then
 * writes the lines in those widths. The coverage and report sections follow only when the decoding
 * met no error. The colour flag is handed down to Paint, which alone writes escape sequences;
 * columns are padded before they are painted, because escape bytes would otherwise count as width.
 */
#include "tree_view.h"

#include <algorithm>
#include <cstdio>

#include "platform.h"
#include "terminal_text.h"
#include "text_encoding.h"

namespace zda::dump {

namespace {

// Select Graphic Rendition codes.
constexpr const char* BOLD = "1";
constexpr const char* DIM = "2";
constexpr const char* RED = "31";
constexpr const char* GREEN = "32";
constexpr const char* YELLOW = "33";
constexpr const char* CYAN = "36";

// Empty text comes back as it is, so no pair of escapes stands around nothing. The closing code 0
// resets all attributes, so a painted text must not be put inside another: the rest of the outer
// one would lose its colour.
std::string Paint(const std::string& text, const char* code, bool colour) {
  if (!colour || text.empty()) return text;
  return std::string("\x1B[") + code + "m" + text + "\x1B[0m";
}

// digits is a minimum and does not count the "0x"; a larger value simply gets wider. The buffer
// has room for the prefix, the 16 digits of a full 64-bit value and the terminator.
std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// Zero still takes one digit. 0x10000 can be shifted four times before it becomes 0, which gives
// 5.
int HexDigits(std::uint64_t value) {
  int digits = 1;
  while (value >>= 4) ++digits;
  return digits;
}

// Built piece by piece: GCC 12 sees a false overlap in the copies of "(" + text + ")".
std::string Parenthesised(const std::string& text) {
  std::string out;
  out += '(';
  out += text;
  out += ')';
  return out;
}

// Width is counted in bytes, which equals columns for the ASCII texts passed here. A text that is
// too long is returned whole, not cut.
std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Range(std::uint64_t offset, std::uint64_t size) {
  // The last byte is included in the range, so size must be at least 1; with offset 0 and size 0
  // the subtraction would wrap round. Offset 18 and size 4 give "0x0012-0x0015 (18-21), 4 bytes".
  const std::uint64_t last = offset + size - 1;
  // Measured on the larger end, so that both ends are written with the same number of digits.
  const int digits = std::max(4, HexDigits(last));
  return Hex(offset, digits) + "-" + Hex(last, digits) + " (" + std::to_string(offset) + "-" +
         std::to_string(last) + "), " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// Widths of the offset and size columns, wide enough for every item of the file.
struct Columns {
  // These starting values are the least widths. They also leave room for the words "offset" and
  // "size" in the heading, even when no item has a place.
  int offsetDigits = 4;
  std::size_t offsetDecimal = 3;
  int sizeDigits = 4;
  std::size_t sizeDecimal = 3;

  // Has to see the same items that are written later, since a line with a wider number would push
  // its other columns to the right.
  explicit Columns(const std::vector<Item>& items) {
    VisitItems(items, [&](const Item& item, int) {
      if (item.offset) {
        offsetDigits = std::max(offsetDigits, HexDigits(*item.offset));
        offsetDecimal = std::max(offsetDecimal, std::to_string(*item.offset).size());
      }
      if (item.size) {
        sizeDigits = std::max(sizeDigits, HexDigits(*item.size));
        sizeDecimal = std::max(sizeDecimal, std::to_string(*item.size).size());
      }
    });
  }

  // "0x", the hex digits, two spaces and the decimal number, exactly as Place lays them out: 2 + 4
  // + 2 + 3 = 11 at the least widths. A change to Place needs the same change here, or the heading
  // and the blank places no longer line up.
  std::size_t OffsetWidth() const { return 2 + offsetDigits + 2 + offsetDecimal; }
  std::size_t SizeWidth() const { return 2 + sizeDigits + 2 + sizeDecimal; }
};

class TreeWriter {
 public:
  TreeWriter(const std::vector<Item>& items, bool colour) : columns_(items), colour_(colour) {}

  std::string Heading() const {
    return Paint(PadLeft("offset", columns_.OffsetWidth()) + "  " +
                     PadLeft("size", columns_.SizeWidth()) + "  lv  item",
                 DIM, colour_) +
           "\n";
  }

  std::string Line(const Item& item, int depth) const {
    // A level mark has only its level and its depth to show, so the name, value and texts below
    // are not looked at.
    if (item.levelMark) {
      return Blank() + Paint(PadLeft(std::to_string(item.level), 2), DIM, colour_) + "  " +
             Indent(depth) + Paint("(level mark)", DIM, colour_) + "\n";
    }
    std::string line = Place(item) + Paint(PadLeft(std::to_string(item.level), 2), DIM, colour_) +
                       "  " + Indent(depth);
    // The file name comes from the path the host gave, so it is in the path's encoding.
    const std::string name =
        item.level == 0 ? DisplayPluginPath(item.name) : DisplayCp932(item.name);
    // Items above the field level are set in bold to stand out as the headings of what they hold.
    line += item.level < LEVEL_FIELD ? Paint(name, BOLD, colour_) : name;
    // The size in the file goes along with the value, because FormatValue compares it with the
    // number of bytes kept.
    if (item.value) line += " = " + FormatValue(*item.value, item.size, colour_);
    line += "\n";
    for (const ItemText& text : item.texts) {
      const char* label = text.kind == TextKind::DESCRIPTION ? "description: " : "detail: ";
      // The four spaces stand for the level column and its gap, so a text begins one indent deeper
      // than the name it belongs to.
      line += Blank() + "    " + Indent(depth + 1) + Paint(label, DIM, colour_) +
              Paint(DisplayCp932(text.bytes), YELLOW, colour_) + "\n";
    }
    return line;
  }

 private:
  std::string Place(const Item& item) const {
    // An item with only one of the two numbers gets a blank place too; the blank keeps the level
    // and name in their columns.
    if (!item.offset || !item.size) return Blank();
    return Paint(Hex(*item.offset, columns_.offsetDigits) + "  " +
                     PadLeft(std::to_string(*item.offset), columns_.offsetDecimal) + "  " +
                     Hex(*item.size, columns_.sizeDigits) + "  " +
                     PadLeft(std::to_string(*item.size), columns_.sizeDecimal),
                 CYAN, colour_) +
           "  ";
  }

  std::string Blank() const {
    return std::string(columns_.OffsetWidth() + 2 + columns_.SizeWidth() + 2, ' ');
  }

  static std::string Indent(int depth) {
    return std::string(2 * static_cast<std::size_t>(depth), ' ');
  }

  Columns columns_;
  bool colour_;
};

std::string CoverageSection(const Coverage& coverage, std::uint64_t fileSize,
                            const std::vector<Item>& items, bool colour) {
  // Counts the items at LEVEL_FIELD, leaving out level marks. The heading spells that level as a
  // literal 14, so the two have to be changed together.
  std::size_t fields = 0;
  VisitItems(items, [&](const Item& item, int) {
    if (!item.levelMark && item.level == LEVEL_FIELD) ++fields;
  });
  std::string out = Paint("coverage of " + std::to_string(fileSize) + " bytes by the " +
                              std::to_string(fields) + " items at level 14:",
                          BOLD, colour) +
                    "\n";
  // The sentence about exact cover holds only when all three lists are empty: a file without gaps
  // may still have overlaps or items that run past its end.
  if (coverage.uncovered.empty() && coverage.overlapping.empty() && coverage.beyondEnd.empty()) {
    return out + "  " + Paint("every byte is covered by exactly one item", GREEN, colour) + "\n";
  }
  for (const ByteRange& gap : coverage.uncovered) {
    // The three labels are padded to eight characters so that the ranges start in one column.
    out += "  " + Paint("gap     ", YELLOW, colour) + " " + Range(gap.offset, gap.size) + "\n";
  }
  for (const Overlap& overlap : coverage.overlapping) {
    out += "  " + Paint("overlap ", RED, colour) + " " +
           Range(overlap.range.offset, overlap.range.size) + ":";
    // Becomes a comma after the first claimant. Two of them read: "A" 0x0000+18, "B" 0x0010+4,
    // with the offset in hex and the size in decimal.
    const char* separator = " ";
    for (const Claimant& claimant : overlap.claimants) {
      out += separator;
      out += '"';
      out += DisplayCp932(claimant.name);
      out += "\" ";
      out += Paint(Hex(claimant.offset, 4) + "+" + std::to_string(claimant.size), DIM, colour);
      separator = ", ";
    }
    out += "\n";
  }
  for (const ByteRange& beyond : coverage.beyondEnd) {
    out += "  " + Paint("past end", RED, colour) + " " + Range(beyond.offset, beyond.size) + "\n";
  }
  return out;
}

std::string ReportSection(const std::string& report, bool colour) {
  std::string out = DisplayReport(report);
  // Closes an unfinished last line, so that what is printed next starts on a line of its own. An
  // empty report leaves just the heading.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return Paint("report:", BOLD, colour) + "\n" + out;
}

// What follows a quoted text: its trailing NULs, and for a cut text how much of it is shown, so
// that the NULs are not read as following the characters shown.
std::string CutTextNote(const QuotedText& quoted, std::size_t bytes) {
  const std::string nuls = std::to_string(quoted.trailingNuls) + " NUL";
  if (!quoted.cut) return quoted.trailingNuls > 0 ? " + " + nuls : "";
  // With 60 of 100 characters shown and 28 NULs in 128 bytes this gives "... (first 60 of 100
  // characters, then 28 NUL; 128 bytes in all)".
  std::string note = "... (first " + std::to_string(quoted.shownCharacters) + " of " +
                     std::to_string(quoted.characters) + " characters";
  if (quoted.trailingNuls > 0) note += ", then " + nuls;
  return note + "; " + std::to_string(bytes) + " bytes in all)";
}

}  // namespace

std::string ProbeName(std::uint32_t probe) {
  switch (probe) {
    case 1:
      return "Sun raster";
    case 2:
      return "TGA";
    default:
      return "not supported";
  }
}

// Tries three forms in order: a number if ValueNumber finds one, quoted text for kind 1, and hex
// bytes for the rest. size is the field's length in the file, which can exceed the bytes that
// value holds.
std::string FormatValue(const ItemValue& value, std::optional<std::uint32_t> size, bool colour) {
  std::string out;
  if (const auto number = ValueNumber(value)) {
    // Two hex digits for each byte held, so the hex form also shows the width of the field: 18 in
    // two bytes is "18 (0x0012)".
    out = Paint(std::to_string(*number), GREEN, colour) + " " +
          Paint(Parenthesised(Hex(*number, static_cast<int>(2 * value.bytes.size()))), DIM, colour);
  } else if (value.kind == 1) {
    const QuotedText quoted = QuoteCp932(value.bytes, SHOWN_CHARACTERS);
    out = Paint(quoted.text, GREEN, colour) +
          Paint(CutTextNote(quoted, value.bytes.size()), DIM, colour);
  } else {
    std::string bytes;
    const std::size_t shown = std::min(value.bytes.size(), SHOWN_BYTES);
    for (std::size_t i = 0; i < shown; ++i) {
      char pair[4];
      // Without the cast a byte from 0x80 up could be a negative char and print as eight digits,
      // cut to fit the buffer.
      std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(value.bytes[i]));
      if (i > 0) bytes += ' ';
      bytes += pair;
    }
    out = Paint(bytes.empty() ? "(no bytes)" : bytes, GREEN, colour);
    if (shown < value.bytes.size()) {
      out += Paint(" ... (" + std::to_string(value.bytes.size()) + " bytes in all)", DIM, colour);
    }
  }
  // The block keeps the first 255 bytes of a longer field.
  if (size && value.bytes.size() == 255 && *size > 255) {
    // A field of exactly 255 bytes is complete and gets no note. One of 300 bytes gets "[first 255
    // of 300 bytes]", whatever form its value was written in.
    out += Paint(" [first 255 of " + std::to_string(*size) + " bytes]", DIM, colour);
  }
  return out;
}

std::string RenderTree(const FileResult& result, bool colour) {
  std::string out = Paint(DisplayArgument(result.path), BOLD, colour);
  std::string facts = "  (";
  if (result.fileSize) facts += std::to_string(*result.fileSize) + " bytes, ";
  facts += "probe " + std::to_string(result.probe) + ": " + ProbeName(result.probe);
  if (result.analysis.success) {
    facts += ", block " + std::to_string(result.analysis.block.size()) + " bytes";
  }
  out += Paint(facts + ")", DIM, colour) + "\n";
  // For such a file the title line is the whole output; the reason is not written here.
  if (!result.analysis.success || !result.analysis.blockProblem.empty()) return out;

  TreeWriter writer(result.decoded.items, colour);
  out += writer.Heading();
  VisitItems(result.decoded.items,
             [&](const Item& item, int depth) { out += writer.Line(item, depth); });
  if (result.decoded.error) {
    // The items decoded are already written above, so the message stands below them. Returning
    // here leaves out the coverage and the report.
    out += Paint("malformed block: " + TerminalSafe(result.FailureMessage()), RED, colour) + "\n";
    return out;
  }
  if (result.coverage && result.fileSize) {
    out += "\n" + CoverageSection(*result.coverage, *result.fileSize, result.decoded.items, colour);
  }
  if (result.analysis.report) out += "\n" + ReportSection(*result.analysis.report, colour);
  return out;
}

}  // namespace zda::dump
