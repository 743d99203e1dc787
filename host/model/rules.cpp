/*
 * Checks an analysed file by walking its block once and judging what the walk gathered, and puts a
 * failed file's reason into a finding. FactWalk shows the items to the rules of each format and
 * collects the byte ranges the fields claim. CheckBlock then runs the rules of the format found,
 * judges coverage against the measured file size, adds the pixel findings and sorts the list. The
 * format rules read the file through MeasuredBytes, which notes a read that comes up short, and
 * findings made on such reads are dropped. The table behind CheckRules gives the findings their
 * severity.
 */
#include "rules.h"

#include <algorithm>

#include "format_rules.h"
#include "host/system/arguments.h"
#include "host/system/files.h"
#include "host/system/text_encoding.h"
#include "picture_rules.h"

namespace zda::dump {
namespace {

// The rules of both formats, listed after every format's own.
constexpr Rule RULES[] = {
    {"unknown-data", Severity::WARN, "both",
     "bytes the plug-in labels as unknown data, between structures"},
    {"trailing-data", Severity::WARN, "both", "bytes after the last structure of the file"},
    {"coverage-gap", Severity::WARN, "both", "bytes that no field or region covers"},
    {"coverage-overlap", Severity::WARN, "both", "bytes that two fields or regions claim"},
    {"claim-past-end", Severity::WARN, "both",
     "a field or region reaches past the end of the file"},
};

// Ids for failures without a diagnosed reason; a diagnosed one takes its id from ReasonKindName in
// FailureFinding.
constexpr FailureKind FAILURE_KINDS[] = {
    {FAIL_ANALYSIS_FAILED,
     "the plug-in failed, and zda-dump could not tell why (its message is the text)"},
    {FAIL_BLOCK_MALFORMED, "the plug-in's analysed-data block does not decode"},
    {FAIL_ANALYSIS_CRASHED, "the process that analysed the file ended without an answer"},
    {FAIL_ANALYSIS_TIMED_OUT, "the analysis took longer than --timeout and was stopped"},
    {FAIL_FOLDER_NOT_READ, "a folder of the walk could not be read, or only in part"},
    {FAIL_NOT_THIS_FORMAT,
     "a file named as a TGA file whose first bytes are another format's signature (PNG, JPEG, "
     "GIF, BMP, DDS, HTML, text)"},
    {FAIL_FILE_CHANGED,
     "the file was cut short, or failed to read, while zda-dump read it after the analysis"},
};

// Every rule: each format's, then both formats'.
std::vector<Rule> AllRules() {
  // The order matters: CheckRules lists the rules in it, and RuleIndex uses it to sort findings at
  // the same offset.
  std::vector<Rule> rules;
  for (const FormatRuleModule& format : RuleFormats()) {
    const std::span<const Rule> own = format.rules();
    rules.insert(rules.end(), own.begin(), own.end());
  }
  rules.insert(rules.end(), std::begin(RULES), std::end(RULES));
  return rules;
}

const Rule& RuleOf(std::string_view id) {
  const std::span<const Rule> rules = CheckRules();
  for (const Rule& rule : rules) {
    if (id == rule.id) return rule;
  }
  return rules.front();  // unreachable: every caller names a rule of the table
}

std::size_t RuleIndex(std::string_view id) {
  const std::span<const Rule> rules = CheckRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (id == rules[i].id) return i;
  }
  return rules.size();
}

// What the rules of both formats need of the walk.
struct Facts {
  std::vector<Region> unknownData;
  std::uint64_t structuresEnd = 0;  // one past the last byte of the last item but unknown data
};

// One walk of the block: every format's facts, and the claims of the fields with the tables at
// their own sizes, for the coverage the rules judge.
class FactWalk : public WalkedBlock {
 public:
  FactWalk(std::span<const std::uint8_t> block, FileBytes& bytes,
           const std::optional<PictureFacts>& picture)
      : block_(block) {
    // formats_ takes the order of RuleFormats(), and Found relies on it to pair an index with its
    // row.
    for (const FormatRuleModule& format : RuleFormats()) {
      formats_.push_back(format.start(bytes, picture));
    }
  }

  void Visit(const Item& item) {
    if (item.levelMark) return;
    const std::string_view name = NameInBlock(block_, item);
    // The formats see headings and fields without a place as well; the filter below is for the
    // coverage only.
    for (const std::unique_ptr<FormatRules>& format : formats_) format->Visit(item, name);
    if (!IsField(item)) return;
    const Region region{*item.offset, *item.size};
    // Unknown data still claims its bytes, or they would be reported a second time as a gap. It
    // does not move structuresEnd, which later decides whether it lies between structures or after
    // them.
    if (UnknownData(name)) {
      facts_.unknownData.push_back(region);
      claims_.Add(item, name);
      return;
    }
    // Where a format knows a field's own size, that size replaces the block's in the claim and in
    // structuresEnd, so bytes beyond it are left open to the coverage check.
    if (const std::optional<std::uint64_t> own = OwnSize(name, region)) {
      // The field at its own size: only such fields are copied, not every item.
      Item claim = item;
      claim.size = static_cast<std::uint32_t>(*own);
      // Remembered by offset for the public OwnSize, which a format's Check can ask once the walk
      // is over.
      ownSizes_.push_back({region.offset, *claim.size});
      facts_.structuresEnd = std::max(facts_.structuresEnd, region.offset + *claim.size);
      claims_.Add(claim, name);
      return;
    }
    facts_.structuresEnd = std::max(facts_.structuresEnd, region.End());
    claims_.Add(item, name);
  }

  const Facts& facts() const { return facts_; }
  const CoverageBuilder& claims() const { return claims_; }
  // The rules of the format the block describes, and its row; none when it describes neither.
  FormatRules* Found(const FormatRuleModule** row) const {
    // The first format that recognised the block wins. row is left alone when none did, so the
    // caller has to set it to null first.
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      if (!formats_[i]->Found()) continue;
      *row = &RuleFormats()[i];
      return formats_[i].get();
    }
    return nullptr;
  }

  std::span<const std::uint8_t> Block() const override { return block_; }
  std::optional<std::uint64_t> OwnSize(std::uint64_t offset) const override {
    for (const Region& own : ownSizes_) {
      if (own.offset == offset) return own.size;
    }
    return std::nullopt;
  }

 private:
  static bool UnknownData(std::string_view name) {
    for (const FormatRuleModule& format : RuleFormats()) {
      if (name == format.unknownDataName) return true;
    }
    return false;
  }
  std::optional<std::uint64_t> OwnSize(std::string_view name, const Region& region) {
    for (const std::unique_ptr<FormatRules>& format : formats_) {
      if (const std::optional<std::uint64_t> own = format->OwnSize(name, region)) return own;
    }
    return std::nullopt;
  }

  std::span<const std::uint8_t> block_;
  std::vector<std::unique_ptr<FormatRules>> formats_;
  Facts facts_;
  CoverageBuilder claims_;
  std::vector<Region> ownSizes_;
};

void CheckRegions(const Facts& facts, const Coverage& coverage, std::uint64_t fileSize,
                  Findings& out) {
  for (const Region& unknown : facts.unknownData) {
    // With the structures ending at 0x40, unknown data at 0x40 is trailing data, while unknown
    // data at 0x20 lies between structures.
    if (unknown.offset >= facts.structuresEnd) {
      out.Add("trailing-data",
              Bytes(unknown.size) + " after the last structure (" +
                  Range(unknown.offset, unknown.size) + "), labelled unknown data",
              unknown.offset, unknown.size);
    } else {
      out.Add("unknown-data",
              Bytes(unknown.size) + " that the plug-in labels unknown data (" +
                  Range(unknown.offset, unknown.size) + ")",
              unknown.offset, unknown.size);
    }
  }
  for (const ByteRange& gap : coverage.uncovered) {
    // A gap is trailing data only if it also reaches the file's end: one at 0x40-0x4F with unknown
    // data after it is a coverage gap, even when the structures end at 0x40.
    if (gap.offset + gap.size == fileSize && gap.offset >= facts.structuresEnd) {
      out.Add("trailing-data",
              Bytes(gap.size) + " after the last structure (" + Range(gap.offset, gap.size) + ")",
              gap.offset, gap.size);
    } else {
      out.Add(
          "coverage-gap",
          Bytes(gap.size) + " that no field or region covers (" + Range(gap.offset, gap.size) + ")",
          gap.offset, gap.size);
    }
  }
  for (const Overlap& overlap : coverage.overlapping) {
    std::string names;
    // Two claimants are named and the rest counted: three give "A" and "B" and 1 more.
    for (std::size_t i = 0; i < overlap.claimants.size() && i < 2; ++i) {
      names += (i == 0 ? "" : " and ") + Quoted(overlap.claimants[i].name);
    }
    if (overlap.claimants.size() > 2) {
      names += " and " + Number(overlap.claimants.size() - 2) + " more";
    }
    out.Add("coverage-overlap",
            Bytes(overlap.range.size) + " (" + Range(overlap.range.offset, overlap.range.size) +
                ") claimed by " + names,
            overlap.range.offset, overlap.range.size);
  }
  for (const ByteRange& past : coverage.beyondEnd) {
    out.Add("claim-past-end",
            Bytes(past.size) + " claimed past the end of the file (" +
                Range(past.offset, past.size) + ")",
            past.offset, past.size);
  }
}

// The file is opened on its first use, most files needing none, and then serves every read from
// the one open.
class FileOnDisk : public FileBytes {
 public:
  explicit FileOnDisk(const std::string& path) : path_(path) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return Opened() ? file_->ReadAt(offset, out) : 0;
  }

  std::optional<std::uint64_t> Size() override { return Opened() ? file_->Size() : std::nullopt; }

 private:
  bool Opened() {
    // tried_ is set whether or not the open worked, so a failed open is not tried again at each
    // read.
    if (!tried_) file_ = ReadOnlyFile::Open(ArgumentPath(path_));
    tried_ = true;
    return file_ != nullptr;
  }

  std::string path_;
  bool tried_ = false;
  std::unique_ptr<ReadOnlyFile> file_;
};

// The bytes of a file as its analysis measured it: a read that ends before the end the file had
// means that the file changed since (another process cut it short) or failed to read, and that
// what the rules found of it cannot be trusted.
class MeasuredBytes : public FileBytes {
 public:
  MeasuredBytes(FileBytes& bytes, std::optional<std::uint64_t> size)
      : bytes_(bytes), size_(size.value_or(0)) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const std::size_t got = bytes_.ReadAt(offset, out);
    // Only bytes the measured file had are owed. Of 100 bytes, a read of 16 at 90 owes 10; if 4
    // come back, the problem names 0x5E (94). Testing the offset first keeps size_ - offset from
    // wrapping, and the first problem is kept over later ones.
    if (problem_.empty() && offset < size_ &&
        got < std::min<std::uint64_t>(out.size(), size_ - offset)) {
      problem_ = "the file changed while it was read: it had " + Bytes(size_) +
                 ", but those from " + Hex(offset + got) + " could not be read again";
    }
    return got;
  }

  std::optional<std::uint64_t> Size() override { return bytes_.Size(); }

  const std::string& Problem() const { return problem_; }

 private:
  FileBytes& bytes_;
  std::uint64_t size_;  // 0 for a file that was not measured: nothing to hold reads to
  std::string problem_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared with the rules of each format

void Findings::Add(std::string_view id, std::string text, std::uint64_t offset,
                   std::uint64_t size) {
  const Rule& rule = RuleOf(id);
  list_.push_back({rule.id, rule.severity, std::move(text), offset, size, std::nullopt});
}

// For a finding about the file as a whole: without an offset, it sorts before those that have one.
void Findings::AddWhole(std::string_view id, std::string text) {
  const Rule& rule = RuleOf(id);
  list_.push_back({rule.id, rule.severity, std::move(text), std::nullopt, 0, std::nullopt});
}

bool IsField(const Item& item) {
  return !item.levelMark && item.level == LEVEL_FIELD && item.offset && item.size;
}

bool OneOf(std::uint64_t value, std::initializer_list<std::uint64_t> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

std::string Hex(std::uint64_t value) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string digits;
  // The loop runs at least once so that 0 gives 0x0. Digits are taken from the low end and put in
  // front: 94 gives E, then 5E.
  do {
    digits.insert(digits.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return std::string("0x").append(digits);
}

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

std::string Bytes(std::uint64_t count) {
  return Number(count) + (count == 1 ? " byte" : " bytes");
}

// The end is inclusive: offset 0x40 and size 4 give 0x40-0x43. The size has to be at least 1.
std::string Range(std::uint64_t offset, std::uint64_t size) {
  return Hex(offset) + "-" + Hex(offset + size - 1);
}

// Names in the block are CP932 while the findings' text is UTF-8, hence the conversion.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted += Cp932ToUtf8Lossy(name);
  quoted += '"';
  return quoted;
}

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::INFO:
      return "info";
    case Severity::WARN:
      return "warn";
    case Severity::FAIL:
      return "fail";
  }
  return "fail";
}

std::span<const Rule> CheckRules() {
  // Built on the first call and kept, so spans and references into it stay valid. A format's
  // rules() must not call CheckRules, which would enter this initialisation again.
  static const std::vector<Rule> rules = AllRules();
  return rules;
}

std::span<const FailureKind> CheckFailureKinds() {
  return FAILURE_KINDS;
}

std::unique_ptr<FileBytes> OpenFileBytes(const std::string& path) {
  return std::make_unique<FileOnDisk>(path);
}

BlockCheck CheckBlock(const FileResult& result, FileBytes& fileBytes) {
  BlockCheck check;
  const std::span<const std::uint8_t> block = result.analysis.block;
  MeasuredBytes bytes(fileBytes, result.fileSize);
  FactWalk walk(block, bytes, result.picture);
  check.decodeError = WalkBlock(block, [&](const Item& item, int) { walk.Visit(item); });
  const FormatRuleModule* format = nullptr;
  FormatRules* rules = walk.Found(&format);
  // The probe is filled in before the early return, so a caller learns the format even of a block
  // that cannot be judged.
  if (format != nullptr) check.probe = format->probe;
  check.readProblem = bytes.Problem();
  // Coverage needs the measured size, and a broken block or a short read would lead to false
  // findings, so none are made.
  if (check.decodeError || !result.fileSize || !check.readProblem.empty()) return check;
  Findings out;
  if (rules != nullptr) rules->Check(walk, out);
  CheckRegions(walk.facts(), walk.claims().Compute(*result.fileSize), *result.fileSize, out);
  // The format's Check may have read the file as well, so the problem is asked for again, and what
  // out holds is dropped with it.
  check.readProblem = bytes.Problem();
  if (!check.readProblem.empty()) return check;
  check.findings = out.Take();
  AddPictureFindings(result, check.findings);
  // Findings without an offset come first, as an empty optional is less than any value; then the
  // offset decides, then the table's order. The stable sort keeps two findings of one rule at one
  // place in the order they were made.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.offset != b.offset) return a.offset < b.offset;
                     return RuleIndex(a.id) < RuleIndex(b.id);
                   });
  return check;
}

std::vector<Finding> CheckFile(const FileResult& result, FileBytes& bytes) {
  // A failed file has no findings here: FailureFinding speaks for it. A read problem gives an
  // empty list too, and only CheckBlock's result tells it from a file without findings.
  if (!result.Succeeded()) return {};
  return CheckBlock(result, bytes).findings;
}

std::optional<Finding> FailureFinding(const FileResult& result) {
  Finding finding;
  finding.severity = Severity::FAIL;
  // Asked before success, so a file the analysis got through is still reported when its bytes are
  // another format's.
  if (result.otherFormat) {
    finding.id = FAIL_NOT_THIS_FORMAT;
    finding.text = *result.otherFormat;
    return finding;
  }
  if (result.Succeeded()) return std::nullopt;
  if (!result.analysis.success && result.diagnosis) {
    const Reason& reason = result.diagnosis->failure.reason;
    finding.id = ReasonKindName(reason);
    finding.text = DiagnosisText(*result.diagnosis, result.language);
    // A reason about a place names its structure or field; the others carry no offset.
    if (reason.structure != nullptr || reason.field != nullptr || reason.offset != 0) {
      finding.offset = reason.offset;
      finding.size = reason.size;
    }
    return finding;
  }
  // What is left is a failure without a diagnosis, or an analysis that succeeded but whose result
  // cannot be used. In the second case a block that decodes leaves the reading of the file as the
  // cause.
  const bool blockSound = result.analysis.blockProblem.empty() && !result.decodeError;
  finding.id = !result.analysis.success ? FAIL_ANALYSIS_FAILED
               : blockSound             ? FAIL_FILE_CHANGED
                                        : FAIL_BLOCK_MALFORMED;
  finding.text = result.FailureMessage();
  return finding;
}

}  // namespace zda::dump
