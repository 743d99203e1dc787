/*
 * Puts the check's options on the CLI11 parser and, once parsing is over, turns them into a run.
 * AddCheckOptions binds each option to a field of CheckOptions, so that parsing fills the struct
 * and refuses bad values and combinations on the way. RunCheckMode then reads the same struct: a
 * worker process goes straight to RunCheckWorker, while a parent has its options copied into
 * CheckSettings for RunCheck.
 */
#include "mode.h"

#include <algorithm>

#include "run.h"
#include "worker.h"

namespace zda::dump {

// The parser keeps references to options and files, so both must outlive the parse.
void AddCheckOptions(CLI::App& app, CheckOptions& options, const std::vector<std::string>& files,
                     const std::vector<CLI::Option*>& otherModes) {
  CLI::Option* check =
      app.add_flag("--check", options.check,
                   "One verdict a file: ok, warn or fail, the path and the reasons (an id, the "
                   "offset, a text); a FILE that is a folder stands for the files in it");
  for (CLI::Option* mode : otherModes) check->excludes(mode);
  app.add_flag("-r,--recursive", options.recursive,
               "With --check: the files of the folders' subfolders too")
      ->needs(check);
  app.add_flag("-L,--follow", options.follow,
               "With --check: follow symbolic links in folders (not followed by default)")
      ->needs(check);
  app.add_option("--files-from", options.filesFrom,
                 "With --check: also the files named in this file, one a line (- standard input)")
      ->type_name("LIST")
      ->needs(check);
  // needs looks the name up among the options already added, so --files-from has to be registered
  // before this flag.
  app.add_flag("-0,--null", options.nullSeparated,
               "With --files-from: the names end in NUL, not in a line end")
      ->needs("--files-from");
  app.add_option("--shard", options.shard,
                 "With --check: only the K-th of N parts of the list, K/N (the files whose "
                 "position counted from 0 is K - 1 modulo N)")
      ->type_name("K/N")
      ->needs(check)
      ->check([](const std::string& text) {
        // CLI11 takes an empty string as accepted and anything else as the error text: 4/4 passes,
        // 0/4 and 5/4 do not.
        return ParseShard(text) ? std::string() : "--shard takes K/N with 1 <= K <= N";
      });
  // 0 cannot be typed, so jobs at 0 means the option was not given; RunCheck then takes the
  // processor count.
  app.add_option("-j,--jobs", options.jobs,
                 "With --check: worker processes (default: one per processor)")
      ->type_name("N")
      ->needs(check)
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--timeout", options.timeout,
                 "With --check: seconds a file may take before it fails (default 60; 0: no "
                 "limit)")
      ->type_name("SECONDS")
      ->needs(check)
      ->check(CLI::Range(0.0, 1e6));
  app.add_option("--fail-on", options.failOn,
                 "With --check: exit status 1 when a file fails (fail, the default) or when one "
                 "warns or fails (warn)")
      ->needs(check)
      ->check(CLI::IsMember({"fail", "warn"}));
  // The parent starts zda-dump again with this option for each worker; not for users.
  app.add_flag("--check-worker", options.worker)->group("");
  // This waits for the whole command line, since the list and the FILE arguments may come in
  // either order.
  app.final_callback([&options, &files] {
    if (options.filesFrom == "-" && std::count(files.begin(), files.end(), "-") > 0) {
      throw CLI::ValidationError("--files-from -",
                                 "standard input cannot hold both the list and a file (-)");
    }
  });
}

bool CheckTakesNoFile(const CheckOptions& options) {
  return options.worker || (options.check && !options.filesFrom.empty());
}

bool CheckRequested(const CheckOptions& options) {
  return options.check || options.worker;
}

int RunCheckMode(const CheckOptions& options, Plugin& plugin, const CheckContext& context) {
  if (options.worker) return RunCheckWorker(plugin, {context.json, context.colour});
  CheckSettings settings;
  settings.walk.recursive = options.recursive;
  settings.walk.follow = options.follow;
  settings.walk.filesFrom = options.filesFrom;
  settings.walk.nullSeparated = options.nullSeparated;
  // The validator of --shard has already refused what ParseShard cannot read, so the result holds
  // a value here.
  if (!options.shard.empty()) settings.shard = *ParseShard(options.shard);
  settings.jobs = options.jobs;
  settings.timeoutSeconds = options.timeout;
  settings.failOnWarn = options.failOn == "warn";
  settings.json = context.json;
  settings.colour = context.colour;
  settings.language = context.language == LANGUAGE_JAPANESE ? "ja" : "en";
  return RunCheck(settings, context.files, context.stdinPath, context.pluginFile, context.argv0);
}

}  // namespace zda::dump
