#include "tree_view.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform.h"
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

std::string Paint(const std::string& text, const char* code, bool colour) {
  if (!colour || text.empty()) return text;
  return std::string("\x1B[") + code + "m" + text + "\x1B[0m";
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int HexDigits(std::uint64_t value) {
  int digits = 1;
  while (value >>= 4) ++digits;
  return digits;
}

// "0x" and at least digits upper-case hexadecimal digits, as printf's "0x%0*llX" writes them; a
// tree has a few of these on every line.
std::string Hex(std::uint64_t value, int digits) {
  const int shown = std::max(digits, HexDigits(value));
  std::string text(2 + static_cast<std::size_t>(shown), '0');
  text[1] = 'x';
  for (std::size_t at = text.size() - 1; value != 0; --at, value >>= 4) {
    text[at] = HEX_DIGITS[value & 0xF];
  }
  return text;
}

// Built piece by piece: GCC 12 sees a false overlap in the copies of "(" + text + ")".
std::string Parenthesised(const std::string& text) {
  std::string out;
  out += '(';
  out += text;
  out += ')';
  return out;
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Range(std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t last = offset + size - 1;
  const int digits = std::max(4, HexDigits(last));
  return Hex(offset, digits) + "-" + Hex(last, digits) + " (" + std::to_string(offset) + "-" +
         std::to_string(last) + "), " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// Widths of the offset and size columns, wide enough for every item of the file, and the count
// of fields the coverage section names: a walk over the block before the first line is written.
struct Columns {
  int offsetDigits = 4;
  std::size_t offsetDecimal = 3;
  int sizeDigits = 4;
  std::size_t sizeDecimal = 3;
  std::size_t fields = 0;

  explicit Columns(std::span<const std::uint8_t> block) {
    (void)WalkBlock(block, [&](const Item& item, int) { Widen(item); });
  }

  void Widen(const Item& item) {
    if (!item.levelMark && item.level == LEVEL_FIELD) ++fields;
    if (item.offset) {
      offsetDigits = std::max(offsetDigits, HexDigits(*item.offset));
      offsetDecimal = std::max(offsetDecimal, std::to_string(*item.offset).size());
    }
    if (item.size) {
      sizeDigits = std::max(sizeDigits, HexDigits(*item.size));
      sizeDecimal = std::max(sizeDecimal, std::to_string(*item.size).size());
    }
  }

  std::size_t OffsetWidth() const { return 2 + offsetDigits + 2 + offsetDecimal; }
  std::size_t SizeWidth() const { return 2 + sizeDigits + 2 + sizeDecimal; }
};

class TreeWriter {
 public:
  TreeWriter(std::span<const std::uint8_t> block, bool colour)
      : columns_(block),
        colour_(colour),
        blank_(columns_.OffsetWidth() + 2 + columns_.SizeWidth() + 2, ' ') {}

  std::size_t Fields() const { return columns_.fields; }

  std::string Heading() const {
    return Paint(PadLeft("offset", columns_.OffsetWidth()) + "  " +
                     PadLeft("size", columns_.SizeWidth()) + "  lv  item",
                 DIM, colour_) +
           "\n";
  }

  std::string Line(const Item& item, int depth) const {
    std::string line;
    if (item.levelMark) {
      line += blank_;
      line += Paint(PadLeft(std::to_string(item.level), 2), DIM, colour_);
      line += "  ";
      line += Indent(depth);
      line += Paint("(level mark)", DIM, colour_);
      line += "\n";
      return line;
    }
    AppendPlace(line, item);
    line += Paint(PadLeft(std::to_string(item.level), 2), DIM, colour_);
    line += "  ";
    line += Indent(depth);
    // The file name comes from the path the host gave, so it is in the path's encoding.
    const std::string name = item.level == 0 ? PathToUtf8(item.name) : Cp932ToUtf8Lossy(item.name);
    line += item.level < LEVEL_FIELD ? Paint(name, BOLD, colour_) : name;
    if (item.value) {
      line += " = ";
      line += FormatValue(*item.value, item.size, colour_);
    }
    line += "\n";
    for (const ItemText& text : item.texts) {
      const char* label = text.kind == TextKind::DESCRIPTION ? "description: " : "detail: ";
      line += blank_;
      line += "    ";
      line += Indent(depth + 1);
      line += Paint(label, DIM, colour_);
      line += Paint(Cp932ToUtf8Lossy(text.bytes), YELLOW, colour_);
      line += "\n";
    }
    return line;
  }

 private:
  // The offset and size columns, or blanks for an item without a place.
  void AppendPlace(std::string& line, const Item& item) const {
    if (!item.offset || !item.size) {
      line += blank_;
      return;
    }
    std::string place = Hex(*item.offset, columns_.offsetDigits);
    place += "  ";
    place += PadLeft(std::to_string(*item.offset), columns_.offsetDecimal);
    place += "  ";
    place += Hex(*item.size, columns_.sizeDigits);
    place += "  ";
    place += PadLeft(std::to_string(*item.size), columns_.sizeDecimal);
    line += Paint(place, CYAN, colour_);
    line += "  ";
  }

  static std::string Indent(int depth) {
    return std::string(2 * static_cast<std::size_t>(depth), ' ');
  }

  Columns columns_;
  bool colour_;
  std::string blank_;  // the width of the offset and size columns
};

std::string CoverageSection(const Coverage& coverage, std::uint64_t fileSize, std::size_t fields,
                            bool colour) {
  std::string out = Paint("coverage of " + std::to_string(fileSize) + " bytes by the " +
                              std::to_string(fields) + " items at level 14:",
                          BOLD, colour) +
                    "\n";
  if (coverage.uncovered.empty() && coverage.overlapping.empty() && coverage.beyondEnd.empty()) {
    return out + "  " + Paint("every byte is covered by exactly one item", GREEN, colour) + "\n";
  }
  for (const ByteRange& gap : coverage.uncovered) {
    out += "  " + Paint("gap     ", YELLOW, colour) + " " + Range(gap.offset, gap.size) + "\n";
  }
  for (const Overlap& overlap : coverage.overlapping) {
    out += "  " + Paint("overlap ", RED, colour) + " " +
           Range(overlap.range.offset, overlap.range.size) + ":";
    const char* separator = " ";
    for (const Claimant& claimant : overlap.claimants) {
      out += separator;
      out += '"';
      out += Cp932ToUtf8Lossy(claimant.name);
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
  std::string text = Cp932ToUtf8Lossy(report);
  // The report's lines end in CR LF; the terminal wants LF.
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    out += text[at];
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return Paint("report:", BOLD, colour) + "\n" + out;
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

std::string FormatValue(const ItemValue& value, std::optional<std::uint32_t> size, bool colour) {
  std::string out;
  if (const auto number = ValueNumber(value)) {
    out = Paint(std::to_string(*number), GREEN, colour) + " " +
          Paint(Parenthesised(Hex(*number, static_cast<int>(2 * value.bytes.size()))), DIM, colour);
  } else if (value.kind == 1) {
    const QuotedText quoted = QuoteCp932(value.bytes, SHOWN_CHARACTERS);
    out = Paint(quoted.text, GREEN, colour);
    if (quoted.trailingNuls > 0) {
      out += Paint(" + " + std::to_string(quoted.trailingNuls) + " NUL", DIM, colour);
    }
    if (quoted.cut) {
      out += Paint(" ... (" + std::to_string(value.bytes.size()) + " bytes in all)", DIM, colour);
    }
  } else {
    std::string bytes;
    const std::size_t shown = std::min(value.bytes.size(), SHOWN_BYTES);
    for (std::size_t i = 0; i < shown; ++i) {
      const auto byte = static_cast<unsigned char>(value.bytes[i]);
      if (i > 0) bytes += ' ';
      bytes += HEX_DIGITS[byte >> 4];
      bytes += HEX_DIGITS[byte & 0xF];
    }
    out = Paint(bytes.empty() ? "(no bytes)" : bytes, GREEN, colour);
    if (shown < value.bytes.size()) {
      out += Paint(" ... (" + std::to_string(value.bytes.size()) + " bytes in all)", DIM, colour);
    }
  }
  // The block keeps the first 255 bytes of a longer field.
  if (size && value.bytes.size() == 255 && *size > 255) {
    out += Paint(" [first 255 of " + std::to_string(*size) + " bytes]", DIM, colour);
  }
  return out;
}

void WriteTree(const FileResult& result, bool colour, std::ostream& out) {
  out << Paint(PathToUtf8(result.path), BOLD, colour);
  std::string facts = "  (";
  if (result.fileSize) facts += std::to_string(*result.fileSize) + " bytes, ";
  facts += "probe " + std::to_string(result.probe) + ": " + ProbeName(result.probe);
  if (result.analysis.success) {
    facts += ", block " + std::to_string(result.analysis.block.size()) + " bytes";
  }
  out << Paint(facts + ")", DIM, colour) << "\n";
  if (!result.analysis.success || !result.analysis.blockProblem.empty()) return;

  const TreeWriter writer(result.analysis.block, colour);
  out << writer.Heading();
  // Whether the block decodes is known already: the walk's answer is in result.decodeError.
  (void)WalkBlock(result.analysis.block,
                  [&](const Item& item, int depth) { out << writer.Line(item, depth); });
  if (result.decodeError) {
    out << Paint("malformed block: " + result.FailureMessage(), RED, colour) << "\n";
    return;
  }
  if (result.coverage && result.fileSize) {
    out << "\n" << CoverageSection(*result.coverage, *result.fileSize, writer.Fields(), colour);
  }
  if (result.analysis.report) out << "\n" << ReportSection(*result.analysis.report, colour);
}

std::string RenderTree(const FileResult& result, bool colour) {
  std::ostringstream out;
  WriteTree(result, colour, out);
  return std::move(out).str();
}

}  // namespace zda::dump
