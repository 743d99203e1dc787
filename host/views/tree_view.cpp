#include "tree_view.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <span>
#include <sstream>

#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"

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

// The tree writes one line per item into a buffer it keeps, so the pieces below append in place
// rather than build strings of their own.
void AppendPainted(std::string& out, std::string_view text, const char* code, bool colour) {
  if (!colour || text.empty()) {
    out += text;
    return;
  }
  out += "\x1B[";
  out += code;
  out += 'm';
  out += text;
  out += "\x1B[0m";
}

// For a painted piece appended bit by bit; the piece must not be empty.
void OpenPaint(std::string& out, const char* code, bool colour) {
  if (!colour) return;
  out += "\x1B[";
  out += code;
  out += 'm';
}

void ClosePaint(std::string& out, bool colour) {
  if (colour) out += "\x1B[0m";
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int HexDigits(std::uint64_t value) {
  int digits = 1;
  while (value >>= 4) ++digits;
  return digits;
}

// "0x" and at least digits upper-case hexadecimal digits, as printf's "0x%0*llX" writes them; a
// tree has a few of these on every line.
void AppendHex(std::string& out, std::uint64_t value, int digits) {
  const int shown = std::max(digits, HexDigits(value));
  out += "0x";
  out.append(static_cast<std::size_t>(shown), '0');
  for (std::size_t at = out.size() - 1; value != 0; --at, value >>= 4) {
    out[at] = HEX_DIGITS[value & 0xF];
  }
}

std::string Hex(std::uint64_t value, int digits) {
  std::string text;
  AppendHex(text, value, digits);
  return text;
}

// The number in decimal, right-aligned in width characters.
void AppendDecimal(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < width) out.append(width - length, ' ');
  out.append(digits, length);
}

// Code page 932 keeps printable ASCII as it is, and nearly every text of a block is printable
// ASCII; anything else is converted and its control characters escaped for the terminal.
void AppendCp932(std::string& out, std::string_view bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        return code >= 0x20 && code < 0x7F;
      })) {
    out += bytes;
  } else {
    out += DisplayCp932(bytes);
  }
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

std::size_t DecimalDigits(std::uint64_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Widths of the offset and size columns, wide enough for every item of the block, and the count
// of fields the coverage names.
struct ItemColumns {
  int offsetDigits = 4;  // hexadecimal
  std::size_t offsetDecimal = 3;
  int sizeDigits = 4;
  std::size_t sizeDecimal = 3;
  std::size_t fields = 0;

  void Widen(const Item& item) {
    if (!item.levelMark && item.level == LEVEL_FIELD) ++fields;
    if (item.offset) {
      offsetDigits = std::max(offsetDigits, HexDigits(*item.offset));
      offsetDecimal = std::max(offsetDecimal, DecimalDigits(*item.offset));
    }
    if (item.size) {
      sizeDigits = std::max(sizeDigits, HexDigits(*item.size));
      sizeDecimal = std::max(sizeDecimal, DecimalDigits(*item.size));
    }
  }
};

// The columns of the items of block, measured in a walk of their own before the first line.
ItemColumns MeasureColumns(std::span<const std::uint8_t> block) {
  ItemColumns columns;
  (void)WalkBlock(block, [&](const Item& item, int) { columns.Widen(item); });
  return columns;
}

std::size_t OffsetWidth(const ItemColumns& columns) {
  return 2 + static_cast<std::size_t>(columns.offsetDigits) + 2 + columns.offsetDecimal;
}

std::size_t SizeWidth(const ItemColumns& columns) {
  return 2 + static_cast<std::size_t>(columns.sizeDigits) + 2 + columns.sizeDecimal;
}

const char* SeverityColour(Severity severity) {
  return severity == Severity::INFO ? DIM : severity == Severity::WARN ? YELLOW : RED;
}

class TreeWriter {
 public:
  // findings: ordered by offset, as the rules hand them over; each is marked beside the fields
  // it starts in.
  TreeWriter(const ItemColumns& columns, bool colour, std::span<const Finding> findings = {})
      : columns_(columns),
        findings_(findings),
        colour_(colour),
        blank_(OffsetWidth(columns_) + 2 + SizeWidth(columns_) + 2, ' ') {}

  std::string Heading() const {
    return Paint(PadLeft("offset", OffsetWidth(columns_)) + "  " +
                     PadLeft("size", SizeWidth(columns_)) + "  lv  item",
                 DIM, colour_) +
           "\n";
  }

  // The item's line and the lines of its texts; valid until the next call.
  const std::string& Line(const Item& item, int depth) {
    line_.clear();
    if (item.levelMark) {
      line_ += blank_;
      AppendLevel(item.level);
      line_.append(2 * static_cast<std::size_t>(depth), ' ');
      AppendPainted(line_, "(level mark)", DIM, colour_);
      line_ += '\n';
      return line_;
    }
    AppendPlace(item);
    AppendLevel(item.level);
    line_.append(2 * static_cast<std::size_t>(depth), ' ');
    AppendName(item);
    if (item.value) {
      line_ += " = ";
      line_ += FormatValue(*item.value, item.size, colour_);
    }
    if (item.level == LEVEL_FIELD) AppendFindingMarks(item);
    line_ += '\n';
    for (const ItemText& text : item.texts) {
      const char* label = text.kind == TextKind::DESCRIPTION ? "description: " : "detail: ";
      line_ += blank_;
      line_.append(4 + 2 * static_cast<std::size_t>(depth + 1), ' ');
      AppendPainted(line_, label, DIM, colour_);
      if (!text.bytes.empty()) {
        OpenPaint(line_, YELLOW, colour_);
        AppendCp932(line_, text.bytes);
        ClosePaint(line_, colour_);
      }
      line_ += '\n';
    }
    return line_;
  }

 private:
  // The offset and size columns, or blanks for an item without a place.
  void AppendPlace(const Item& item) {
    if (!item.offset || !item.size) {
      line_ += blank_;
      return;
    }
    OpenPaint(line_, CYAN, colour_);
    AppendHex(line_, *item.offset, columns_.offsetDigits);
    line_ += "  ";
    AppendDecimal(line_, *item.offset, columns_.offsetDecimal);
    line_ += "  ";
    AppendHex(line_, *item.size, columns_.sizeDigits);
    line_ += "  ";
    AppendDecimal(line_, *item.size, columns_.sizeDecimal);
    ClosePaint(line_, colour_);
    line_ += "  ";
  }

  // "[warn: id]" for each finding whose first byte is in the field (a place of size 0 counts
  // as its one byte).
  void AppendFindingMarks(const Item& item) {
    if (findings_.empty() || !item.offset || !item.size) return;
    const std::uint64_t begin = *item.offset;
    const std::uint64_t end = begin + std::max<std::uint64_t>(*item.size, 1);
    auto at = std::lower_bound(
        findings_.begin(), findings_.end(), begin,
        [](const Finding& finding, std::uint64_t offset) { return finding.offset < offset; });
    for (; at != findings_.end() && at->offset && *at->offset < end; ++at) {
      // Built piece by piece, as Parenthesised is.
      std::string mark = "[";
      mark += SeverityName(at->severity);
      mark += ": ";
      mark += at->id;
      mark += ']';
      line_ += "  ";
      AppendPainted(line_, mark, SeverityColour(at->severity), colour_);
    }
  }

  void AppendLevel(int level) {
    OpenPaint(line_, DIM, colour_);
    AppendDecimal(line_, static_cast<std::uint64_t>(level), 2);
    ClosePaint(line_, colour_);
    line_ += "  ";
  }

  void AppendName(const Item& item) {
    const bool bold = item.level < LEVEL_FIELD;
    // The file name comes from the path the host gave, so it is in the path's encoding.
    if (item.level == 0) {
      AppendPainted(line_, DisplayPluginPath(item.name), BOLD, colour_ && bold);
      return;
    }
    if (item.name.empty()) return;
    OpenPaint(line_, BOLD, colour_ && bold);
    AppendCp932(line_, item.name);
    ClosePaint(line_, colour_ && bold);
  }

  const ItemColumns& columns_;
  std::span<const Finding> findings_;
  bool colour_;
  std::string blank_;  // the width of the offset and size columns
  std::string line_;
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

// The findings of --check's rules, one line each: its severity, where it starts, its id and its
// words.
std::string FindingsSection(const std::vector<Finding>& findings, bool colour) {
  std::size_t warnings = 0;
  std::size_t failures = 0;
  for (const Finding& finding : findings) {
    warnings += finding.severity == Severity::WARN ? 1 : 0;
    failures += finding.severity == Severity::FAIL ? 1 : 0;
  }
  const std::size_t notes = findings.size() - warnings - failures;
  // The count of failures only where there are some: the heading of every other file stays as it
  // was.
  const std::string failed = failures > 0 ? std::to_string(failures) + " fail, " : "";
  std::string out =
      Paint("checks (as zda-dump --check finds them): " + failed + std::to_string(warnings) +
                " warn, " + std::to_string(notes) + " info",
            BOLD, colour) +
      "\n";
  for (const Finding& finding : findings) {
    out += "  " + Paint(std::string(SeverityName(finding.severity)),
                        SeverityColour(finding.severity), colour);
    if (finding.offset) {
      out += " at " + Hex(*finding.offset, std::max(4, HexDigits(*finding.offset))) + " (" +
             std::to_string(*finding.offset) + ")";
    }
    out += ": " + finding.id + ": " + TerminalSafe(finding.text) + "\n";
  }
  return out;
}

std::string HexAndDecimal(std::uint64_t value) {
  return Hex(value, std::max(4, HexDigits(value))) + " (" + std::to_string(value) + ")";
}

// Where decoding stopped, when it did not decode every pixel as the format says.
std::string StopText(const picture::PictureSummary& summary) {
  const picture::StopPlace& stop = summary.stop;
  const std::string name(StopReasonName(stop.reason));
  switch (stop.reason) {
    case picture::StopReason::Complete:
      return "no: every pixel decoded";
    case picture::StopReason::NotDecoded:
    case picture::StopReason::OverLimits:
      return name + ": " + stop.detail;
    default:
      break;
  }
  std::string place = "at " + HexAndDecimal(stop.offset);
  if (summary.pixelsDecoded != summary.pixelsNeeded) {
    place += ", row " + std::to_string(stop.storedRow) + ", column " + std::to_string(stop.column);
  }
  if (stop.inPacket) place += ", packet " + std::to_string(stop.packetNumber);
  return name + " " + place + ": " + stop.detail;
}

// What the decoder made of the image data: how much of it, where it stopped, its alpha and the
// colour-map indices that point outside the map.
std::string PictureSection(const PictureFacts& facts, bool colour) {
  const picture::PictureSummary& summary = facts.summary;
  std::string out =
      Paint("picture of " + std::to_string(facts.header.width) + " x " +
                std::to_string(facts.header.height) + " pixels, as zda-dump decodes it:",
            BOLD, colour) +
      "\n";
  const bool complete = facts.Complete() || summary.pixelsNeeded == 0;
  out += "  decoded  " +
         Paint(std::to_string(summary.pixelsDecoded) + " of " +
                   std::to_string(summary.pixelsNeeded) + " pixels",
               complete ? GREEN : YELLOW, colour) +
         "\n";
  out += "  stopped  " + TerminalSafe(StopText(summary)) + "\n";
  out += "  alpha    " + std::string(AlphaName(summary.alpha)) + "\n";
  const picture::OutsideMap& outside = summary.outsideMap;
  out += "  outside  " + std::to_string(outside.count) + " colour-map " +
         (outside.count == 1 ? "index" : "indices") + " outside the map";
  if (outside.count != 0) out += ", the first at " + HexAndDecimal(outside.firstOffset);
  return out + "\n";
}

std::string ReportSection(const std::string& report, std::string_view fileName, bool colour) {
  std::string out = DisplayReport(report, fileName);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return Paint("report:", BOLD, colour) + "\n" + out;
}

// What follows a quoted text: its trailing NULs, and for a cut text how much of it is shown, so
// that the NULs are not read as following the characters shown.
std::string CutTextNote(const QuotedText& quoted, std::size_t bytes) {
  const std::string nuls = std::to_string(quoted.trailingNuls) + " NUL";
  if (!quoted.cut) return quoted.trailingNuls > 0 ? " + " + nuls : "";
  std::string note = "... (first " + std::to_string(quoted.shownCharacters) + " of " +
                     std::to_string(quoted.characters) + " characters";
  if (quoted.trailingNuls > 0) note += ", then " + nuls;
  return note + "; " + std::to_string(bytes) + " bytes in all)";
}

// The figures of a reason: its kind, its place, and its numbers by name, offsets in hexadecimal
// and decimal.
std::string ReasonFigures(const Reason& reason) {
  std::string out = ReasonKindName(reason);
  if (ReasonHasPlace(reason)) {
    out += " at " + Hex(reason.offset, 4) + " (" + std::to_string(reason.offset) + ")";
    if (reason.size != 0) out += ", " + std::to_string(reason.size) + " bytes";
  }
  const char* separator = ": ";
  for (const ReasonValue& value : ReasonValues(reason)) {
    out += separator;
    out += value.name;
    out += ' ';
    if (value.offset) {
      const auto offset = static_cast<std::uint64_t>(value.value);
      out += Hex(offset, 4) + " (" + std::to_string(offset) + ")";
    } else {
      out += std::to_string(value.value);
    }
    separator = ", ";
  }
  return out;
}

// What a failed analysis leaves: the items read before the failure, and why it failed.
void WriteFailure(const FileResult& result, bool colour, std::ostream& out) {
  if (!result.diagnosis) {
    out << Paint(
               "(no reason to show: zda-dump's own analysis of the file does not end as the "
               "plug-in's did, which another version of the plug-in would explain)",
               DIM, colour)
        << "\n";
    return;
  }
  const Diagnosis& diagnosis = *result.diagnosis;
  const ItemColumns columns = MeasureColumns(diagnosis.partialBlock);
  TreeWriter writer(columns, colour);
  out << writer.Heading();
  (void)WalkBlock(diagnosis.partialBlock,
                  [&](const Item& item, int depth) { out << writer.Line(item, depth); });
  out << Paint("(partial: the analysis stopped here; the items above were read before it failed)",
               DIM, colour)
      << "\n\n"
      << Paint("failure: ", BOLD, colour) << Paint(DisplayCp932(diagnosis.message), RED, colour)
      << "\n  " << TerminalSafe(DiagnosisText(diagnosis, result.language)) << "\n  "
      << Paint(TerminalSafe(ReasonFigures(diagnosis.failure.reason)), DIM, colour) << "\n";
  const std::string hint = Hint(diagnosis, result.path, result.language);
  if (!hint.empty()) out << Paint("hint: ", BOLD, colour) << TerminalSafe(hint) << "\n";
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
  } else if (value.kind == record_format::ValueKind::TEXT) {
    const QuotedText quoted = QuoteCp932(value.bytes, SHOWN_CHARACTERS);
    out = Paint(quoted.text, GREEN, colour) +
          Paint(CutTextNote(quoted, value.bytes.size()), DIM, colour);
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
  out << Paint(DisplayArgument(result.path), BOLD, colour);
  std::string facts = "  (";
  if (result.fileSize) facts += std::to_string(*result.fileSize) + " bytes, ";
  facts += "probe " + std::to_string(result.probe) + ": " + ProbeName(result.probe);
  if (result.analysis.success) {
    facts += ", block " + std::to_string(result.analysis.block.size()) + " bytes";
  } else {
    facts += ", failed";
  }
  out << Paint(facts + ")", DIM, colour) << "\n";
  if (!result.analysis.success) {
    WriteFailure(result, colour, out);
    if (!result.findings.empty()) out << "\n" << FindingsSection(result.findings, colour);
    if (result.picture) out << "\n" << PictureSection(*result.picture, colour);
    return;
  }
  if (!result.analysis.blockProblem.empty()) return;

  const ItemColumns columns = MeasureColumns(result.analysis.block);
  TreeWriter writer(columns, colour, result.findings);
  out << writer.Heading();
  // Whether the block decodes is known already: the walk's answer is in result.decodeError.
  (void)WalkBlock(result.analysis.block,
                  [&](const Item& item, int depth) { out << writer.Line(item, depth); });
  if (result.decodeError) {
    out << Paint("malformed block: " + TerminalSafe(result.FailureMessage()), RED, colour) << "\n";
    return;
  }
  if (result.coverage && result.fileSize) {
    out << "\n" << CoverageSection(*result.coverage, *result.fileSize, columns.fields, colour);
  }
  if (!result.findings.empty()) out << "\n" << FindingsSection(result.findings, colour);
  if (result.picture) out << "\n" << PictureSection(*result.picture, colour);
  if (result.analysis.report)
    out << "\n" << ReportSection(*result.analysis.report, result.fileName, colour);
}

std::string RenderTree(const FileResult& result, bool colour) {
  std::ostringstream out;
  WriteTree(result, colour, out);
  return std::move(out).str();
}

}  // namespace zda::dump
