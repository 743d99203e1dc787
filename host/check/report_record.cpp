/*
 * Turns a report entry into one string of length-prefixed fields and back. EncodeReportEntry fixes
 * the order by its calls of Put, and DecodeReportEntry picks the fields by index, so a field added
 * or moved must change both, and FIELDS with them. Decoding cuts the bytes with Fields first, then
 * converts the numbers, and gives nothing when the count or a number does not fit.
 */
#include "report_record.h"

#include <array>
#include <charconv>
#include <vector>

namespace zda::dump {

namespace {

// Equals the number of Put calls in EncodeReportEntry; Fields refuses any other count, which lets
// the decoder index up to 14 without checks.
constexpr std::size_t FIELDS = 15;

void Put(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

std::string Number(std::uint64_t number) {
  return std::to_string(number);
}

std::optional<std::uint64_t> ReadNumber(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so the end is compared too: "12"
  // gives 12, while "12x", "-1" and a number beyond 64 bits give nothing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return number;
}

// The views point into bytes, which must outlive them. "2:ab0:" is cut into "ab" and an empty
// field.
std::optional<std::vector<std::string_view>> Fields(std::string_view bytes) {
  std::vector<std::string_view> fields;
  while (!bytes.empty()) {
    const std::size_t colon = bytes.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> size = ReadNumber(bytes.substr(0, colon));
    // The colon lies within bytes, so the subtraction cannot wrap; without this test substr would
    // quietly shorten a field that was cut off.
    if (!size || *size > bytes.size() - colon - 1) return std::nullopt;
    fields.push_back(bytes.substr(colon + 1, static_cast<std::size_t>(*size)));
    bytes.remove_prefix(colon + 1 + static_cast<std::size_t>(*size));
  }
  if (fields.size() != FIELDS) return std::nullopt;
  return fields;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    words.emplace_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

// The numbers of the fields from first on, all of them or nothing.
template <std::size_t COUNT>
std::optional<std::array<std::uint64_t, COUNT>> Numbers(const std::vector<std::string_view>& fields,
                                                        std::size_t first) {
  std::array<std::uint64_t, COUNT> numbers{};
  for (std::size_t index = 0; index < COUNT; ++index) {
    const std::optional<std::uint64_t> number = ReadNumber(fields[first + index]);
    if (!number) return std::nullopt;
    numbers[index] = *number;
  }
  return numbers;
}

}  // namespace

std::string EncodeReportEntry(const ReportEntry& entry) {
  std::string out;
  Put(out, Number(entry.position));
  Put(out, entry.path);
  Put(out, Number(static_cast<std::uint64_t>(entry.verdict)));
  Put(out, entry.notRecognised ? "1" : "0");
  // Empty means the size is not known, which 0 could not say: that is the size of an empty file.
  Put(out, entry.fileSize ? Number(*entry.fileSize) : "");
  Put(out, entry.image ? "1" : "0");
  // Without an image its six fields are still written, from a default ImageFacts, so that the
  // later ones keep their index.
  const ImageFacts image = entry.image.value_or(ImageFacts{});
  Put(out, image.format);
  Put(out, image.formatVersion);
  Put(out, Number(image.width));
  Put(out, Number(image.height));
  Put(out, Number(image.depth));
  Put(out, image.compression);
  Put(out, entry.sha256.value_or(""));
  std::string rules;
  // Words splits at each space again, so a rule must not hold one.
  for (const std::string& rule : entry.rules) rules += (rules.empty() ? "" : " ") + rule;
  Put(out, rules);
  Put(out, entry.page ? "1" : "0");
  return out;
}

std::optional<ReportEntry> DecodeReportEntry(std::string_view bytes) {
  const std::optional<std::vector<std::string_view>> fields = Fields(bytes);
  if (!fields) return std::nullopt;
  const std::vector<std::string_view>& f = *fields;
  const std::optional<std::uint64_t> position = ReadNumber(f[0]);
  const std::optional<std::uint64_t> verdict = ReadNumber(f[2]);
  // Fields 8 to 10, width, height and depth, must be numbers even when field 5 says there is no
  // image.
  const std::optional<std::array<std::uint64_t, 3>> sizes = Numbers<3>(f, 8);
  // The range is tested before the cast, so that no number above FAIL becomes a Verdict.
  if (!position || !verdict || *verdict > static_cast<std::uint64_t>(Verdict::FAIL) || !sizes) {
    return std::nullopt;
  }
  ReportEntry entry;
  entry.position = *position;
  entry.path = f[1];
  entry.verdict = static_cast<Verdict>(*verdict);
  entry.notRecognised = f[3] == "1";
  if (!f[4].empty()) {
    entry.fileSize = ReadNumber(f[4]);
    if (!entry.fileSize) return std::nullopt;
  }
  if (f[5] == "1") {
    entry.image = ImageFacts{std::string(f[6]),
                             std::string(f[7]),
                             static_cast<std::uint32_t>((*sizes)[0]),
                             static_cast<std::uint32_t>((*sizes)[1]),
                             static_cast<std::uint32_t>((*sizes)[2]),
                             std::string(f[11])};
  }
  if (!f[12].empty()) entry.sha256 = std::string(f[12]);
  entry.rules = Words(f[13]);
  entry.page = f[14] == "1";
  return entry;
}

}  // namespace zda::dump
