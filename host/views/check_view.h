// What --check writes: one line per file (its verdict, its path and its reasons) as text or as a
// JSON object, and a summary at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/model/examine.h"
#include "host/model/image_facts.h"
#include "host/model/rule_settings.h"
#include "host/model/rules.h"

namespace zda::dump {

enum class Verdict : std::uint8_t { OK, WARN, FAIL };

struct CheckResult {
  std::uint64_t position = 0;  // of the file in the whole list, counted from 0
  std::string path;            // as given or as the walk made it
  Verdict verdict = Verdict::OK;
  std::uint32_t probe = 0;
  bool notRecognised = false;  // the plug-in did not take the file for one of its formats
  std::optional<std::uint64_t> fileSize;
  std::vector<Finding> reasons;       // the failure, or the findings of the rules
  std::optional<ImageFacts> image;    // what the header says the file is, when it was read
  std::optional<std::string> sha256;  // of the file's bytes, in hexadecimal: --checksum, --report
};

// The verdict of a file: fail when it failed or a rule of severity fail found something (a finding
// that common readers refuse the file for), warn when a rule of severity warn did.
CheckResult JudgeFile(const FileResult& result, FileBytes& bytes);
// The same with the rules' findings already made (CheckBlock).
CheckResult JudgeFile(const FileResult& result, std::vector<Finding> findings);

// A file the check could not give to the plug-in (a crash, a time limit, a folder that cannot be
// read): fail, with the reason given.
CheckResult FailedFile(std::uint64_t position, const std::string& path, const char* id,
                       const std::string& text);

// At most this many reasons on a line; the rest are counted.
inline constexpr std::size_t REASONS_SHOWN = 10;
inline constexpr std::size_t REASONS_IN_JSON = 1000;

// "warn photo.tga: tga-extension-size-not-495 at 0xCD51: Extension Size is 494, not 495", with
// its line end; the verdict coloured when colour is on, controls in the path escaped.
std::string CheckLine(const CheckResult& result, bool colour);
// One JSON object on one line, with its line end.
std::string CheckJson(const CheckResult& result);
// --summary: "ok    photo.tga: TGA 2.0, 640 x 480, 24 bits, RLE", what file(1) would say of the
// file, then for a file that warns or fails the ids of the findings that made it so.
std::string CheckSummaryLine(const CheckResult& result, bool colour);

std::string_view VerdictName(Verdict verdict);
// "tga-no-footer at 0x12: the text" as the reports for CI systems give a reason: its id, its
// offset when it has one, its text as it is.
std::string ReasonWords(const Finding& finding);

struct CheckSummary {
  std::uint64_t files = 0;
  std::uint64_t ok = 0;
  std::uint64_t warn = 0;
  std::uint64_t fail = 0;
  std::uint64_t notRecognised = 0;  // among fail
  std::uint64_t leftOut = 0;        // met in folders, not judged: not taken for images
  double seconds = 0;

  void Count(Verdict verdict, bool notRecognised);
};

// "12 files: 9 ok, 2 warn, 1 fail (1 not recognised) in 0.42 s", with its line end; the files the
// walks left out follow it when there are any.
std::string SummaryLine(const CheckSummary& summary);
// With rules set, the summary names them with the severities they were given ("rules").
std::string SummaryJson(const CheckSummary& summary, const RuleSettings& rules = {});
// "5 left out: not .tga/.ras and not taken by the probe": the files of folders not judged.
std::string LeftOutText(std::uint64_t leftOut);

}  // namespace zda::dump
