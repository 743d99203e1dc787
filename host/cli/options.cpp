/*
 * Turns the argument list into a filled Options through CLI11, or into an exit status when the run
 * ends at the command line. ParseCommandLine registers the options, with AddCheckOptions and its
 * helpers adding those of --check, and they write into the one Options object while CLI11 reads.
 * The needs, excludes and value checks run inside the parse; conditions these cannot express wait
 * for the single final callback, which runs TakeRules and then the report checks. The mode, the
 * command line's text and the picture's output path are derived only after a parse without errors.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/build_config.h"
#include "host/plugin/plugin_location.h"
#include "host/system/arguments.h"
#include "host/system/shell_word.h"
#include "host/system/stdin_file.h"
#include "host/system/terminal_text.h"

namespace zda::dump {

namespace {

#ifdef _WIN32
// The usual Windows shells hand patterns over unexpanded, so this text promises the expansion;
// elsewhere the shell has replaced a pattern before the program starts.
constexpr const char* FILE_HELP =
    "Files to analyse (* and ? expanded, / or \\ between folders); - reads one from standard "
    "input, at most 4 GiB - 1 bytes";
#else
constexpr const char* FILE_HELP =
    "Files to analyse; - reads one from standard input, at most 4 GiB - 1 bytes";
#endif

// One of a few names, turned into its enum value as it is read. The names are listed and refused
// as CLI::IsMember lists and refuses them; CLI::CheckedTransformer makes the value.
template <typename Value>
CLI::Validator Choice(const std::vector<std::pair<std::string, Value>>& names) {
  // The vector keeps the caller's order for the listing, while the map serves the lookup; if a
  // name came twice, emplace would keep the first value.
  std::vector<std::string> listed;
  std::map<std::string, Value> values;
  for (const auto& [name, value] : names) {
    listed.push_back(name);
    values.emplace(name, value);
  }
  CLI::Validator member = CLI::IsMember(listed);
  CLI::Validator transformer = CLI::CheckedTransformer(values);
  // Taken from the membership validator so that the help shows the bare names;
  // CheckedTransformer's own description would show the enum numbers beside them.
  const std::string description = member.get_description();
  return CLI::Validator(
      [member, transformer](std::string& text) mutable {
        // Membership is tested first because CheckedTransformer also lets through a text that
        // already is one of the mapped values, such as 1 for Colour::ALWAYS; in this order just
        // the names pass. An empty string means success to CLI11. After it, the transformer
        // replaces the name by the enum's number, which CLI11 converts into the bound variable.
        std::string refused = member(text);
        return refused.empty() ? transformer(text) : refused;
      },
      description);
}

// The help's option lines without "Excludes: ..." after each mode, which hid the short texts: the
// help says once which modes exclude each other (MODES_HELP).
class HelpFormatter : public CLI::Formatter {
 public:
  // Cuts the text the base class made at the label, together with the space before it, so " TEXT
  // Excludes: --json" becomes " TEXT". A list of needed options stands earlier and stays.
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text = CLI::Formatter::make_option_opts(option);
    // The exclusions come last.
    const std::size_t at = text.find(" " + get_label("Excludes") + ":");
    if (at != std::string::npos) text.erase(at);
    return text;
  }
};

// Written by hand, so it has to change together with the excludes calls in ParseCommandLine and
// AddCheckOptions.
constexpr const char* MODES_HELP =
    "--json, --html, --raw, --raw-report, --probe and --picture exclude each other (--picture "
    "excludes -o too); --check excludes all of them but --json.";

// The last place is named only when the build sets an installed folder: with the value lib the
// sentence would end in ", else in lib/ from there."
std::string PluginLookupHelp() {
  std::string installed = ZDA_PLUGIN_INSTALLED_DIR;
  if (!installed.empty()) installed = ", else in " + installed + "/ from there";
  return std::string(
             "The plug-in: the file --plugin names, else the file the environment "
             "variable ZDA_PLUGIN names, else ") +
         PLUGIN_FILE_NAME + " next to zda-dump" + installed + ".";
}

// The rules of --rules FILE, then of each --rule, which the command line lets override the file.
void TakeRules(Options& options) {
  // Tested by hand because several needs on one option must all be met, while here either --check
  // or --check-worker is enough. --rules is not tested, as it has its own needs on --check.
  if (!options.check && !options.worker) {
    if (!options.ruleTexts.empty()) throw CLI::RequiresError("--rule", "--check");
    if (options.checks.ci != CiFormat::NONE) throw CLI::RequiresError("--format", "--check");
  }
  RuleSettings& rules = options.checks.rules;
  if (!options.rulesFile.empty()) {
    const std::filesystem::path path = ArgumentPath(options.rulesFile);
    // Binary mode hands the line ends to TakeRulesFile unchanged on every platform.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // For an empty file this sets the fail bit of text, not the bad bit of file, so an empty rules
    // file is not taken for an unreadable one.
    text << file.rdbuf();
    std::error_code error;
    // Some systems open a folder as a stream without complaint, so that case has its own test. The
    // error_code overload keeps a failed query from throwing.
    if (!file.is_open() || file.bad() || std::filesystem::is_directory(path, error)) {
      throw CLI::ValidationError("--rules", "cannot read " + DisplayArgument(options.rulesFile));
    }
    // An empty reason means the rules were taken; any other text goes through TerminalSafe, since
    // it may quote what the user's file holds.
    const std::string reason =
        TakeRulesFile(text.str(), DisplayArgument(options.rulesFile), &rules);
    if (!reason.empty()) throw CLI::ValidationError("--rules", TerminalSafe(reason));
  }
  // Runs after the file and in the order given, on the same RuleSettings, so that each setting
  // meets what the earlier ones left.
  for (const std::string& setting : options.ruleTexts) {
    const std::string reason = TakeRuleSetting(setting, &rules);
    if (!reason.empty()) throw CLI::ValidationError("--rule", TerminalSafe(reason));
  }
}

// What --check writes and how it weighs the rules.
void AddCheckOutputOptions(CLI::App& app, Options& options, CLI::Option* check) {
  CheckSettings& settings = options.checks;
  CLI::Option* quiet =
      app.add_flag_callback(
             "--quiet",
             [&settings] {
               // Set by position: the first value turns the ok lines off and the other two keep
               // those of warn and fail, so the field order of shown matters here.
               settings.shown = {false, true, true};
             },
             "With --check: only the lines of files that warn or fail, then the summary")
          ->needs(check);
  // The callback may dereference the result because CLI11 runs the check below first and stops at
  // a text that does not parse. --quiet is excluded because both write the same field.
  app.add_option_function<std::string>(
         "--only", [&settings](const std::string& text) { settings.shown = *ParseVerdicts(text); },
         "With --check: only the lines of these verdicts, then the summary: a comma list of "
         "ok, warn, fail")
      ->type_name("LIST")
      ->needs(check)
      ->excludes(quiet)
      ->check([](const std::string& text) {
        return ParseVerdicts(text) ? std::string()
                                   : "--only takes a comma list of ok, warn and fail";
      });
  app.add_option("--rule", options.ruleTexts,
                 "With --check: the severity of a rule, ID=ignore, info, warn or fail (again for "
                 "more rules)")
      ->type_name("ID=SEVERITY")
      ->allow_extra_args(false);
  app.add_option("--rules", options.rulesFile,
                 "With --check: rule severities from this file, a line \"id = severity\" each, # "
                 "comments (--rule overrides)")
      ->type_name("FILE")
      ->needs(check);
  // excludes with a name looks the option up at once and throws when it does not exist yet, so
  // --json has to be registered before this function runs.
  app.add_option("--format", settings.ci,
                 "With --check: annotations for a CI system in place of the lines: github "
                 "(workflow commands) or gitlab (a Code Quality report; the summary on stderr)")
      ->type_name("TEXT")
      ->excludes("--json")
      ->transform(Choice<CiFormat>({{"github", CiFormat::GITHUB}, {"gitlab", CiFormat::GITLAB}}));
  app.add_option("--junit", settings.junit,
                 "With --check: also write a JUnit XML report to this file: a test case per file, "
                 "a failure per fail")
      ->type_name("FILE")
      ->needs(check);
}

// The options of --check that a worker is given too: they need --check or --check-worker. The
// check of that, for the one final callback of the command line.
std::function<void()> AddReportOptions(CLI::App& app, Options& options) {
  CheckSettings& settings = options.checks;
  // The pointers stay owned by the app, and the returned function keeps a copy of this list, so it
  // may be called only while the app lives. --summary names --format, which must therefore be
  // registered already.
  std::vector<CLI::Option*> added = {
      app.add_flag("--summary", settings.summary,
                   "With --check: one line a file saying what it is, as file(1) does: the format "
                   "and its version, W x H, the depth, the compression, then the ids of the "
                   "reasons it warns or fails")
          ->excludes("--json")
          ->excludes("--format"),
      app.add_flag("--checksum", settings.checksum,
                   "With --check --json: the SHA-256 of every file, as the key sha256"),
      app.add_option("--report", settings.report,
                     "With --check: also write a report of the whole run to this file: one "
                     "self-contained HTML page, or a CSV table when its name ends in .csv")
          ->type_name("FILE"),
      app.add_option("--pages", settings.pages,
                     "With --check: write each file's page, as --html writes it, into this folder "
                     "(made when missing), linked from the --report page")
          ->type_name("DIR"),
  };
  return [&options, added] {
    for (CLI::Option* option : added) {
      // count() tells whether the option was really given, which the bound value could not when it
      // equals its default.
      if (option->count() > 0 && !options.check && !options.worker) {
        throw CLI::RequiresError(option->get_name(), "--check");
      }
    }
    // With --check alone --checksum is still refused, since the sum appears only as a JSON key; a
    // worker is let off this test.
    if (options.checks.checksum && !options.json && !options.worker) {
      throw CLI::RequiresError("--checksum", "--json");
    }
  };
}

// --check and the options that go with it; otherModes are the options --check excludes.
void AddCheckOptions(CLI::App& app, Options& options, const std::vector<CLI::Option*>& otherModes) {
  CheckSettings& settings = options.checks;
  CLI::Option* check =
      app.add_flag("--check", options.check,
                   "One verdict a file: ok, warn or fail, the path and the reasons (an id, the "
                   "offset, a text); a FILE that is a folder stands for the files in it");
  // One call per pair is enough, as CLI11 records an exclusion on both options. --json is not in
  // the list, because it selects the form of the --check output.
  for (CLI::Option* mode : otherModes) check->excludes(mode);
  app.add_flag("-r,--recursive", settings.walk.recursive,
               "With --check: the files of the folders' subfolders too")
      ->needs(check);
  app.add_flag("-L,--follow", settings.walk.follow,
               "With --check: follow symbolic links in folders (not followed by default)")
      ->needs(check);
  app.add_option("--files-from", settings.walk.filesFrom,
                 "With --check: also the files named in this file, one a line (- standard input)")
      ->type_name("LIST")
      ->needs(check);
  // The lookup by name requires --files-from to be registered above. As that option needs --check,
  // this one does too.
  app.add_flag("-0,--null", settings.walk.nullSeparated,
               "With --files-from: the names end in NUL, not in a line end")
      ->needs("--files-from");
  // As with --only, the check has passed before the callback dereferences the result. By the rule
  // in the help, 2/3 stands for the positions 1, 4, 7 and so on.
  app.add_option_function<std::string>(
         "--shard", [&settings](const std::string& text) { settings.shard = *ParseShard(text); },
         "With --check: only the K-th of N parts of the list, K/N (the files whose "
         "position counted from 0 is K - 1 modulo N)")
      ->type_name("K/N")
      ->needs(check)
      ->check([](const std::string& text) {
        return ParseShard(text) ? std::string() : "--shard takes K/N with 1 <= K <= N";
      });
  // 0 is refused, so one worker per processor is had by leaving the option out, not by a special
  // number.
  app.add_option("-j,--jobs", settings.jobs,
                 "With --check: worker processes (default: one per processor)")
      ->type_name("N")
      ->needs(check)
      ->check(CLI::Range(1u, 1024u));
  // The range includes 0, which stands for no limit, and refuses negative times; fractions of a
  // second are accepted.
  app.add_option("--timeout", settings.timeoutSeconds,
                 "With --check: seconds a file may take before it fails (default 60; 0: no "
                 "limit)")
      ->type_name("SECONDS")
      ->needs(check)
      ->check(CLI::Range(0.0, 1e6));
  app.add_option("--fail-on", settings.failOn,
                 "With --check: exit status 1 when a file fails (fail, the default) or when one "
                 "warns or fails (warn)")
      ->type_name("TEXT")
      ->needs(check)
      ->transform(Choice<FailOn>({{"fail", FailOn::FAIL}, {"warn", FailOn::WARN}}));
  AddCheckOutputOptions(app, options, check);
  // The parent starts zda-dump again with this option for each worker; not for users.
  app.add_flag("--check-worker", options.worker)->group("");
  app.add_flag("--check-worker-junit", options.workerJunit)->group("");
  // The empty group name keeps this flag, like the two before it, out of the help.
  app.add_flag("--check-worker-entries", options.workerEntries)->group("")->needs("--check-worker");
  // Has to follow AddCheckOutputOptions, which registers the --format option that --summary
  // excludes.
  const std::function<void()> checkReportOptions = AddReportOptions(app, options);
  // An app holds one final callback and a second call would replace it, so every check across
  // options is joined here. It runs inside parse once all values are set, so what it throws
  // reaches the same catch as any other usage error. The rules file is thus read during the parse,
  // but not for --help, which ends it earlier.
  app.final_callback([&options, checkReportOptions] {
    TakeRules(options);
    checkReportOptions();
    // Standard input can be consumed only once, so one of the two readers would find it empty.
    if (options.checks.walk.filesFrom == "-" &&
        std::count(options.files.begin(), options.files.end(), "-") > 0) {
      throw CLI::ValidationError("--files-from -",
                                 "standard input cannot hold both the list and a file (-)");
    }
  });
}

// The one mode the options ask for. --version goes first, and a worker before --check; the rest
// exclude each other, but --json goes with --check.
Mode ChooseMode(const Options& options) {
  if (options.version) return Mode::VERSION;
  if (options.raw) return Mode::RAW;
  if (options.rawReport) return Mode::RAW_REPORT;
  if (options.html) return Mode::PAGE;
  if (!options.picture.empty()) return Mode::PICTURE;
  if (options.worker) return Mode::WORKER;
  if (options.check) return Mode::CHECK;
  if (options.probe) return Mode::PROBE;
  // --check --json has already returned CHECK above and keeps options.json set for its output;
  // JSON is thus the mode of --json without --check.
  return options.json ? Mode::JSON : Mode::TREE;
}

// After a usage error: an argument read as an option that names a file (a shell pattern such as
// *.tga that met a file named -rf.tga) gets the ways to pass it as a file, as rm and ls take
// them.
void HintAtFilesNamedLikeOptions(const std::vector<std::string>& arguments) {
  // Starts behind the program name and stops at the first match, so one hint is printed however
  // many such files a pattern met.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") return;  // the files follow
    std::error_code error;
    // A lone - means standard input and is no option, hence the minimum of two characters. An
    // existence query that fails counts as no file and does not throw.
    if (argument.size() < 2 || argument[0] != '-' ||
        !std::filesystem::exists(ArgumentPath(argument), error)) {
      continue;
    }
    std::cerr << "zda-dump: " << DisplayArgument(argument)
              << " is a file whose name reads as an option: put -- before the files (zda-dump "
                 "-- *.tga), or ./ before their names (./*.tga)\n";
    return;
  }
}

}  // namespace

// An empty result means the run goes on. Options not given keep the defaults from Options. After a
// usage error the object may be partly filled, so callers should use it only when no status comes
// back.
std::optional<int> ParseCommandLine(const std::vector<std::string>& arguments, Options* out) {
  Options& options = *out;
  CLI::App app{
      "Shows the structure of TGA and Sun raster files, as analysed by the ZDA_IMG.zda "
      "plug-in. For a file that fails it shows the items read before the failure and why "
      "(the structure, the offset, the numbers), in the tree, --json and --html; for a file that "
      "succeeds they show what the rules of --check find beside the items.\nExit status: 0 "
      "every file analysed, 1 some file failed (with --check: failed, or warned with --fail-on "
      "warn) or the output could not be written, 2 usage error or plug-in not loadable; a reader "
      "that goes away ends it with SIGPIPE, as any filter.",
      "zda-dump"};
  // Not marked as required, because a worker or a run with a list of files does without;
  // TakesNoFile tells those cases apart.
  app.add_option("FILE", options.files, FILE_HELP);
  auto* json = app.add_flag("--json", options.json, "One JSON document per file, one per line");
  auto* raw = app.add_flag("--raw", options.raw, "Write the analysed-data block of FILE as is");
  auto* rawReport = app.add_flag("--raw-report", options.rawReport,
                                 "Write the report of FILE as is (code page 932, no NUL)");
  auto* html =
      app.add_flag("--html", options.html,
                   "Write one self-contained HTML page of FILE: the item tree beside a hex view "
                   "(a failure's page too, with its reason and where it stopped; exit status 1)");
  // The shift by 20 turns bytes into whole MiB for the help: a limit of 2097152 would read as 2.
  app.add_option(
         "--html-bytes", options.htmlBytes,
         "Bytes the page carries: auto (all up to " + std::to_string(PAGE_ALL_BYTES_LIMIT >> 20) +
             " MiB, else windows), all (up to " + std::to_string(PAGE_MAX_CARRIED_BYTES >> 20) +
             " MiB, else windows and a note), or windows around every item's start and "
             "end and every gap")
      ->type_name("TEXT")
      ->transform(Choice<PageBytes>(
          {{"auto", PageBytes::AUTO}, {"all", PageBytes::ALL}, {"windows", PageBytes::WINDOWS}}));
  auto* picture =
      app.add_option("--picture", options.picture,
                     "Write the picture of FILE as zda-dump decodes it to this PNG file (- for "
                     "stdout; the old file's place is taken once complete, as with -o); a picture "
                     "decoded only in part is written, pixels not decoded transparent, with exit "
                     "status 1")
          ->type_name("OUT.png");
  auto* output = app.add_option(
      "-o,--output", options.output,
      "Write to this file instead of stdout (as is, without a shell re-encoding it); "
      "it takes the old file's place once complete, and may not be a FILE or the "
      "plug-in");
  auto* probe = app.add_flag("--probe", options.probe,
                             "Print the plug-in's support answer (0, 1 Sun raster, 2 TGA) per "
                             "FILE; a FILE that cannot be opened fails");
  // Each line leaves out the pairs named before it, since an exclusion counts in both directions.
  // A new mode has to be added to these lines, to the list for AddCheckOptions and to MODES_HELP.
  json->excludes(raw, rawReport, probe, html, picture);
  // -o is excluded because the picture's path is stored in options.output after the parse and
  // would overwrite it. With --picture - the output path therefore stays empty.
  picture->excludes(raw, rawReport, probe, html, output);
  html->excludes(raw, rawReport, probe);
  raw->excludes(rawReport, probe);
  rawReport->excludes(probe);
  // Comes after the flags above, as the pointers are needed and options of --check look --json up
  // by name.
  AddCheckOptions(app, options, {raw, rawReport, probe, html, picture});
  app.add_option("--color", options.colour, "Colours: auto (on a terminal), always or never")
      ->type_name("TEXT")
      ->transform(Choice<Colour>(
          {{"auto", Colour::AUTO}, {"always", Colour::ALWAYS}, {"never", Colour::NEVER}}));
  app.add_option("--lang", options.language,
                 "Language of the plug-in's messages (default: ja when LC_ALL, LC_MESSAGES or LANG "
                 "starts with ja, else en)")
      ->type_name("TEXT")
      ->transform(Choice<Language>({{"en", Language::EN}, {"ja", Language::JA}}));
  app.add_option("--plugin", options.plugin,
                 "Plug-in file to load, before ZDA_PLUGIN and the places below");
  app.add_option("--name", options.name,
                 std::string("Name the plug-in sees for - (default: ") + STDIN_DEFAULT_NAME +
                     "); its extension decides for TGA");
  app.add_option("--as", options.as,
                 "Show each FILE to the plug-in as this format, whatever its name: tga (the "
                 "plug-in knows a TGA file only by its .tga name; a Sun raster by its first bytes)")
      ->type_name("TEXT")
      ->transform(Choice<ShowAs>({{"tga", ShowAs::TGA}}));
  app.add_flag("--version", options.version, "Show the versions of zda-dump and the plug-in");
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(std::string(MODES_HELP) + "\n" + PluginLookupHelp());
  // The pointers borrow the strings of arguments, which must stay unchanged until the parse is
  // over. CLI11 takes the first one as the program name, not as an option.
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
  } catch (const CLI::ParseError& error) {
    // exit prints the help or the error and returns CLI11's own code; apart from 0 that is
    // replaced by EXIT_USAGE, so callers see only this program's statuses.
    const int status = app.exit(error);
    if (status == 0) return EXIT_ALL_ANALYSED;
    HintAtFilesNamedLikeOptions(arguments);
    return EXIT_USAGE;
  }
  options.mode = ChooseMode(options);
  // The fixed name stands in for argument 0, so the text does not depend on the path the program
  // was started by. Each further argument passes through ShellWord before it is joined with a
  // space.
  options.checks.facts.commandLine = "zda-dump";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    options.checks.facts.commandLine += " " + ShellWord(arguments[i]);
  }
  // The PNG file is written as -o's file is, and held to the same rules.
  if (options.mode == Mode::PICTURE && options.picture != "-") options.output = options.picture;
  return std::nullopt;
}

// FILE arguments may still stand beside a list, as --files-from adds to them; this only says that
// their absence is no error.
bool TakesNoFile(const Options& options) {
  return options.worker || (options.check && !options.checks.walk.filesFrom.empty());
}

}  // namespace zda::dump
