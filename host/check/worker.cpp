#include "worker.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fstream>

#include "host/model/examine.h"
#include "host/model/image_facts.h"
#include "host/model/rules.h"
#include "host/model/tga_look.h"
#include "host/system/arguments.h"
#include "host/system/processes.h"
#include "host/system/sha256.h"
#include "host/system/terminal_text.h"
#include "host/views/html_page.h"
#include "report_record.h"

namespace zda::dump {

namespace {

constexpr char REQUEST = 'Q';
constexpr char ANSWER = 'A';
// A header line is a few numbers; anything longer is not one. No path or line is as long as
// RECORD_LIMIT: a record that says so is not one either.
constexpr std::size_t HEADER_LIMIT = 128;
constexpr std::uint64_t RECORD_LIMIT = 64u << 20;

constexpr char ANSWER_LETTERS[] = {'o', 'w', 'f', 's', 'r'};

// The numbers of a header line after its letter, all of them decimal and non-negative.
std::optional<std::vector<std::uint64_t>> Numbers(std::string_view fields, std::size_t count) {
  std::vector<std::uint64_t> numbers;
  std::size_t at = 0;
  while (numbers.size() < count) {
    if (at >= fields.size() || fields[at] != ' ') return std::nullopt;
    ++at;
    const std::size_t start = at;
    std::uint64_t number = 0;
    while (at < fields.size() && std::isdigit(static_cast<unsigned char>(fields[at])) != 0) {
      if (at - start >= 19) return std::nullopt;  // more than a 64-bit count needs
      number = number * 10 + static_cast<std::uint64_t>(fields[at] - '0');
      ++at;
    }
    if (at == start) return std::nullopt;
    numbers.push_back(number);
  }
  if (at != fields.size()) return std::nullopt;
  return numbers;
}

// The SHA-256 of every byte of the file, read through the examination's one open of it; nothing
// when a read fails or the file is not as long as it was when measured.
std::optional<std::string> Sha256Of(FileBytes& bytes) {
  const std::optional<std::uint64_t> size = bytes.Size();
  if (!size) return std::nullopt;
  Sha256 hash;
  // One buffer for every file of the worker: a new one a file cost more than the hashing.
  static std::vector<std::uint8_t> buffer(1 << 20);
  for (std::uint64_t done = 0; done < *size;) {
    const std::size_t got = bytes.ReadAt(done, buffer);
    if (got == 0) return std::nullopt;
    hash.Update(std::span<const std::uint8_t>(buffer.data(), got));
    done += got;
  }
  const std::array<std::uint8_t, 32> digest = hash.Finish();
  if (!hash.Ok()) return std::nullopt;
  return HexDigest(digest);
}

// The file as --check sees it (FOR_CHECK): the analysis without a report, the reason of a
// failure, the size, the rules' findings and what its header says it is.
CheckResult CheckOne(Plugin& plugin, const WorkRequest& request, const WorkerSettings& settings) {
  FileResult result = Examine(plugin, request.path, FOR_CHECK);
  result.path = request.shown;
  std::vector<Finding> findings = std::move(result.findings);
  CheckResult judged = JudgeFile(result, std::move(findings));
  // A file that is not of the format its name says has no facts of that format to tell.
  if (!judged.notRecognised) judged.image = ImageFactsOf(result);
  if (settings.format.checksum && result.bytes) judged.sha256 = Sha256Of(*result.bytes);
  return judged;
}

// --pages: the file's page, as --html writes it, under its name in the folder. False, said on
// stderr, when it cannot be written.
bool WritePage(Plugin& plugin, const WorkRequest& request, const std::string& path,
               const WorkerSettings& settings) {
  FileResult result = Examine(plugin, path);
  result.path = request.shown;
  const std::filesystem::path file =
      ArgumentPath(settings.format.pages) / PageFileName(request.position, request.shown);
  HtmlPage page(result, PageBytes::AUTO, settings.format.language);
  std::string reason;
  if (page.Open(&reason)) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) reason = "cannot create the file";
    if (out && page.Write(out, &reason)) return true;
  }
  const std::string line =
      "zda-dump: no page for " + DisplayArgument(request.shown) + ": " + reason + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

// The extension of a path's name in lower case.
std::string LowerExtension(const std::string& path) {
  std::string lower;
  for (const char character : std::filesystem::path(path).extension().string()) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return lower;
}

// Whether a name found in a folder says TGA or Sun raster, in any case.
bool ImageName(const std::string& path) {
  const std::string extension = LowerExtension(path);
  return extension == ".tga" || extension == ".ras";
}

// The file judged, with --as tga under its ".tga" name; its page written with --pages.
CheckResult Judge(Plugin& plugin, const WorkRequest& request, const WorkerSettings& settings,
                  bool* paged) {
  WorkRequest aliased = request;
  if (settings.aliases != nullptr && LowerExtension(request.path) != ".tga") {
    std::string reason;
    aliased.path = settings.aliases->Alias(request.path, &reason);
    if (aliased.path.empty()) {
      return FailedFile(request.position, request.shown, FAIL_ANALYSIS_FAILED,
                        "cannot show the file under a .tga name: " + reason);
    }
  }
  if (!settings.format.pages.empty()) *paged = WritePage(plugin, request, aliased.path, settings);
  return CheckOne(plugin, aliased, settings);
}

// Whether a file met in a folder is one of its images: one named so, one the plug-in takes, or,
// with --as tga, one whose first bytes read as a TGA header.
bool Taken(Plugin& plugin, const std::string& path, const WorkerSettings& settings) {
  if (ImageName(path) || plugin.IsSupported(path) != 0) return true;
  return settings.aliases != nullptr && LookAsTga(*OpenFileBytes(path)).has_value();
}

WorkAnswer Work(Plugin& plugin, const WorkRequest& request, const WorkerSettings& settings) {
  WorkAnswer answer;
  answer.position = request.position;
  // A walked file that is not taken is one of the other files of the folder: no line.
  if (request.walked && !Taken(plugin, request.path, settings)) {
    answer.answer = Answer::SKIP;
    return answer;
  }
  bool paged = false;
  CheckResult judged = Judge(plugin, request, settings, &paged);
  judged.position = request.position;
  if (settings.rules != nullptr) WeighResult(*settings.rules, &judged);
  answer.answer = judged.verdict == Verdict::OK     ? Answer::OK
                  : judged.verdict == Verdict::WARN ? Answer::WARN
                                                    : Answer::FAIL;
  answer.notRecognised = judged.notRecognised;
  FileOutput output = WriteFileOutput(judged, settings.format);
  answer.line = std::move(output.line);
  answer.junit = std::move(output.junit);
  if (settings.format.entries) {
    ReportEntry entry = ReportEntryOf(judged);
    entry.page = paged;
    answer.entry = EncodeReportEntry(entry);
  }
  return answer;
}

bool WriteAll(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

std::string EncodeRequest(const WorkRequest& request) {
  return std::string(1, REQUEST) + " " + std::to_string(request.position) + " " +
         (request.walked ? "1" : "0") + " " + std::to_string(request.path.size()) + " " +
         std::to_string(request.shown.size()) + "\n" + request.path + request.shown;
}

std::string EncodeAnswer(const WorkAnswer& answer) {
  return std::string(1, ANSWER) + " " + ANSWER_LETTERS[static_cast<std::size_t>(answer.answer)] +
         " " + std::to_string(answer.position) + " " + (answer.notRecognised ? "1" : "0") + " " +
         std::to_string(answer.line.size()) + " " + std::to_string(answer.junit.size()) + " " +
         std::to_string(answer.entry.size()) + "\n" + answer.line + answer.junit + answer.entry;
}

std::optional<std::string_view> RecordReader::Header() {
  if (broken_) return std::nullopt;
  const std::size_t end = buffer_.find('\n', consumed_);
  if (end == std::string::npos) {
    if (buffer_.size() - consumed_ > HEADER_LIMIT) broken_ = true;
    return std::nullopt;
  }
  return std::string_view(buffer_).substr(consumed_, end - consumed_);
}

void RecordReader::Compact() {
  // Drop what was read once it is most of the buffer, so that the buffer stays the size of a few
  // records.
  if (consumed_ > 0 && consumed_ * 2 >= buffer_.size()) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
}

std::optional<WorkRequest> RecordReader::NextRequest() {
  const std::optional<std::string_view> header = Header();
  if (!header) return std::nullopt;
  const auto numbers =
      header->size() > 1 && (*header)[0] == REQUEST ? Numbers(header->substr(1), 4) : std::nullopt;
  if (!numbers || (*numbers)[1] > 1) {
    broken_ = true;
    return std::nullopt;
  }
  if ((*numbers)[2] > RECORD_LIMIT || (*numbers)[3] > RECORD_LIMIT) {
    broken_ = true;
    return std::nullopt;
  }
  const std::size_t payload = consumed_ + header->size() + 1;
  const auto pathSize = static_cast<std::size_t>((*numbers)[2]);
  const auto shownSize = static_cast<std::size_t>((*numbers)[3]);
  if (buffer_.size() - payload < pathSize || buffer_.size() - payload - pathSize < shownSize) {
    return std::nullopt;
  }
  WorkRequest request;
  request.position = (*numbers)[0];
  request.walked = (*numbers)[1] == 1;
  request.path = buffer_.substr(payload, pathSize);
  request.shown = buffer_.substr(payload + pathSize, shownSize);
  consumed_ = payload + pathSize + shownSize;
  Compact();
  return request;
}

std::optional<WorkAnswer> RecordReader::NextAnswer() {
  const std::optional<std::string_view> header = Header();
  if (!header) return std::nullopt;
  std::size_t kind = std::size(ANSWER_LETTERS);
  if (header->size() > 2 && (*header)[0] == ANSWER && (*header)[1] == ' ') {
    for (std::size_t i = 0; i < std::size(ANSWER_LETTERS); ++i) {
      if ((*header)[2] == ANSWER_LETTERS[i]) kind = i;
    }
  }
  const auto numbers =
      kind < std::size(ANSWER_LETTERS) ? Numbers(header->substr(3), 5) : std::nullopt;
  if (!numbers || (*numbers)[1] > 1) {
    broken_ = true;
    return std::nullopt;
  }
  if ((*numbers)[2] > RECORD_LIMIT || (*numbers)[3] > RECORD_LIMIT ||
      (*numbers)[4] > RECORD_LIMIT) {
    broken_ = true;
    return std::nullopt;
  }
  const std::size_t payload = consumed_ + header->size() + 1;
  const auto lineSize = static_cast<std::size_t>((*numbers)[2]);
  const auto junitSize = static_cast<std::size_t>((*numbers)[3]);
  const auto entrySize = static_cast<std::size_t>((*numbers)[4]);
  if (buffer_.size() - payload < lineSize || buffer_.size() - payload - lineSize < junitSize ||
      buffer_.size() - payload - lineSize - junitSize < entrySize) {
    return std::nullopt;
  }
  WorkAnswer answer;
  answer.answer = static_cast<Answer>(kind);
  answer.position = (*numbers)[0];
  answer.notRecognised = (*numbers)[1] == 1;
  answer.line = buffer_.substr(payload, lineSize);
  answer.junit = buffer_.substr(payload + lineSize, junitSize);
  answer.entry = buffer_.substr(payload + lineSize + junitSize, entrySize);
  consumed_ = payload + lineSize + junitSize + entrySize;
  Compact();
  return answer;
}

Verdict VerdictOfAnswer(Answer answer) {
  switch (answer) {
    case Answer::WARN:
      return Verdict::WARN;
    case Answer::FAIL:
      return Verdict::FAIL;
    default:
      return Verdict::OK;
  }
}

int RunCheckWorker(Plugin& plugin, const WorkerSettings& settings) {
  PrepareWorkerStreams();
  if (!WriteAll(EncodeAnswer(WorkAnswer{}))) return 1;
  RecordReader requests;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    while (const std::optional<WorkRequest> request = requests.NextRequest()) {
      if (!WriteAll(EncodeAnswer(Work(plugin, *request, settings)))) return 1;
    }
    if (requests.Broken()) {
      std::fputs("zda-dump: the check worker received a request it cannot read\n", stderr);
      return 2;
    }
    const std::size_t got = ReadStandardInput(buffer.data(), buffer.size());
    if (got == 0) return 0;  // the parent is done
    requests.Feed(std::string_view(buffer.data(), got));
  }
}

}  // namespace zda::dump
