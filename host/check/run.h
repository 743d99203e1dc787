// zda-dump --check: every file of the list is handed to one of a few worker processes, each of
// which loads the plug-in once; the answers are written in the list's order, a bounded window of
// files ahead of the one written last. A worker that crashes or overruns the time limit costs only
// the file it was on: that file fails with the reason, a new worker takes the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check_output.h"
#include "host/system/files.h"
#include "host/views/collection_report.h"
#include "inputs.h"
#include "worker.h"

namespace zda::dump {

struct Shard {
  std::uint64_t index = 1;  // K of K/N, from 1
  std::uint64_t count = 1;  // N
};

// "K/N" with 1 <= K <= N; nullopt when the text is not one.
std::optional<Shard> ParseShard(const std::string& text);

// What makes the exit status 1: a file that fails, or one that warns or fails.
enum class FailOn { FAIL, WARN };

// Everything a --check run is told, as the command line gives it (the parent's view; a worker is
// told json and colour alone).
struct CheckSettings {
  WalkSettings walk;
  Shard shard;
  unsigned jobs = 0;           // worker processes; 0: one per processor
  double timeoutSeconds = 60;  // a file's time limit; 0: none
  FailOn failOn = FailOn::FAIL;
  bool json = false;
  bool colour = false;
  bool asTga = false;            // --as tga: the workers show the files to the plug-in as TGA files
  std::string language = "en";   // of the plug-in's messages: "en" or "ja"
  ShownVerdicts shown;           // --only, --quiet
  CiFormat ci = CiFormat::NONE;  // --format
  RuleSettings rules;            // --rule, --rules
  std::string junit;             // --junit: the file of the JUnit report; "" none
  bool summary = false;          // --summary: each line says what the file is
  bool checksum = false;         // --checksum: the SHA-256 of every file in its JSON line
  std::string report;            // --report: the report's file, HTML or CSV by its extension
  std::string pages;             // --pages: the folder each file's page is written to
  // What the report says of the run that only the command line knows: the versions, the plug-in,
  // the command; RunCheck adds the date, the processors, the times and the rules in force.
  RunFacts facts;
  // The file of -o, when it names an existing regular file: a file of the walk or the list that
  // is this one stops the check before anything is written.
  std::string output;
  std::optional<FileIdentity> outputIdentity;
};

inline constexpr double DEFAULT_TIMEOUT_SECONDS = 60;

// Whether --report names a CSV file (by its extension, in any case); else it is an HTML page.
bool ReportIsCsv(const std::string& path);

// The exit status: 0 when no file failed (nor warned, with FailOn::WARN), 1 otherwise, 2 when the
// list cannot be read or the workers cannot start. FILE "-" is read from stdinPath.
int RunCheck(const CheckSettings& settings, const std::vector<std::string>& files,
             const std::string& stdinPath, const std::filesystem::path& plugin, const char* argv0);

}  // namespace zda::dump
