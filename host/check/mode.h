// zda-dump's --check on the command line: its options, and the mode itself, run by the parent
// (which walks the list and writes the lines) or by a worker (--check-worker, which analyses).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/plugin/plugin.h"

namespace zda::dump {

struct CheckOptions {
  bool check = false;
  bool worker = false;  // --check-worker: a worker of a --check run, not for users
  bool recursive = false;
  bool follow = false;
  bool nullSeparated = false;
  std::string filesFrom;
  std::string shard;
  std::string failOn = "fail";
  unsigned jobs = 0;
  double timeout = 60;
};

// Adds --check and the options that go with it. files are the FILE arguments, checked against
// --files-from - once parsed; otherModes are the options --check excludes.
void AddCheckOptions(CLI::App& app, CheckOptions& options, const std::vector<std::string>& files,
                     const std::vector<CLI::Option*>& otherModes);

// Whether the run needs no FILE argument: a list of files, or a worker.
bool CheckTakesNoFile(const CheckOptions& options);
bool CheckRequested(const CheckOptions& options);

struct CheckContext {
  const std::vector<std::string>& files;
  const std::string& stdinPath;  // the copy of standard input, for a FILE "-"
  const std::filesystem::path& pluginFile;
  bool json = false;
  bool colour = false;
  std::uint32_t language = LANGUAGE_ENGLISH;
  const char* argv0 = nullptr;
};

// The exit status of the check, or of the worker.
int RunCheckMode(const CheckOptions& options, Plugin& plugin, const CheckContext& context);

}  // namespace zda::dump
