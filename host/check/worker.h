// The worker processes of --check and what passes between them and the parent. A worker is
// zda-dump itself, started with --check-worker: it loads the plug-in once, then reads requests on
// standard input and answers each on standard output with the file's line, already written in
// the run's format with the rules weighed as the run sets them (and its JUnit test case, with
// --junit; its entry of the report, with --report), so that the parent only orders and counts
// them. The records are a line of
// ASCII fields and then the bytes that line announces, so that any path and any text fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check_output.h"
#include "host/plugin/plugin.h"
#include "host/system/tga_alias.h"
#include "host/views/check_view.h"

namespace zda::dump {

struct WorkRequest {
  std::uint64_t position = 0;
  bool walked = false;  // found in a folder: left out when the plug-in does not take it
  std::string path;     // the file to read (the copy of standard input for "-")
  std::string shown;    // the path as the output shows it
};

// The answer for one file. skip: a walked file that is not an image, which gets no line.
enum class Answer : std::uint8_t { OK, WARN, FAIL, SKIP, READY };

struct WorkAnswer {
  Answer answer = Answer::READY;
  std::uint64_t position = 0;
  bool notRecognised = false;
  std::string line;   // the output for the file, with its line end
  std::string junit;  // its JUnit test case, with --junit
  std::string entry;  // with --report: its entry in the report (EncodeReportEntry); else empty
};

std::string EncodeRequest(const WorkRequest& request);
std::string EncodeAnswer(const WorkAnswer& answer);

// Takes a stream's bytes as they come and hands back whole records. A record that does not parse
// ends the stream: Broken() tells.
class RecordReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  std::optional<WorkRequest> NextRequest();
  std::optional<WorkAnswer> NextAnswer();
  bool Broken() const { return broken_; }
  // Bytes held that no whole record took yet.
  bool Holding() const { return consumed_ < buffer_.size(); }

 private:
  // The fields of the next header line and the payload it announces; nullopt until they are all
  // in the buffer.
  std::optional<std::string_view> Header();
  void Compact();

  std::string buffer_;
  std::size_t consumed_ = 0;
  bool broken_ = false;
};

struct WorkerSettings {
  LineFormat format;
  const RuleSettings* rules = nullptr;
  // --as tga: each named file is shown to the plug-in under a ".tga" name, and a folder's file
  // that the plug-in does not take is taken when its first bytes read as a TGA header.
  TgaAliases* aliases = nullptr;
};

Verdict VerdictOfAnswer(Answer answer);

// The worker: answers READY, then every request on standard input until it ends. The exit status.
int RunCheckWorker(Plugin& plugin, const WorkerSettings& settings);

}  // namespace zda::dump
