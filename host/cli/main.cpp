// zda-dump: shows the structure of TGA and Sun raster files as the ZDA_IMG.zda plug-in sees it,
// loading the plug-in as any host does and calling it through its exports only.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/build_config.h"
#include "host/check/mode.h"
#include "host/model/examine.h"
#include "host/model/rules.h"
#include "host/plugin/plugin.h"
#include "host/plugin/plugin_location.h"
#include "host/system/arguments.h"
#include "host/system/checked_output.h"
#include "host/system/console.h"
#include "host/system/output_file.h"
#include "host/system/signals.h"
#include "host/system/stdin_file.h"
#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"
#include "host/system/tga_alias.h"
#include "host/views/html_page.h"
#include "host/views/json_view.h"
#include "host/views/tree_view.h"

namespace zda::dump {

namespace {

constexpr int EXIT_ALL_ANALYSED = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;  // also a plug-in that cannot be loaded

#ifdef _WIN32
constexpr const char* FILE_HELP =
    "Files to analyse (* and ? expanded, / or \\ between folders); - reads one from standard "
    "input, at most 4 GiB - 1 bytes";
#else
constexpr const char* FILE_HELP =
    "Files to analyse; - reads one from standard input, at most 4 GiB - 1 bytes";
#endif

struct Options {
  std::vector<std::string> files;
  bool json = false;
  bool html = false;
  std::string htmlBytes = "auto";
  std::string output;  // -o: instead of stdout
  bool raw = false;
  bool rawReport = false;
  bool probe = false;
  bool version = false;
  std::string color = "auto";
  std::string lang;
  std::string plugin;
  std::string name;               // --name: what the plug-in sees for standard input
  std::string stdinPath;          // where standard input was copied to, for "-"
  std::string as;                 // --as: the format the plug-in is to take a FILE for ("tga")
  TgaAliases* aliases = nullptr;  // where a FILE gets its ".tga" name, with --as tga
  CheckOptions check;
};

void Write(const std::string& text) {
  WriteOut(text);
}

void Complain(const std::string& text) {
  const std::string line = text + "\n";
  FlushOutput();  // keep the order of the two streams on a terminal
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The path the plug-in is given for a FILE of the command line; empty, with the reason said on
// stderr, when a FILE cannot be shown under its ".tga" name.
std::string PathForPlugin(const Options& options, const std::string& file) {
  if (file == "-") return options.stdinPath;
  if (options.aliases == nullptr) return file;
  std::string reason;
  std::string alias = options.aliases->Alias(file, &reason);
  if (alias.empty()) Complain(DisplayArgument(file) + ": " + TerminalSafe(reason));
  return alias;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The language of the plug-in's messages: --lang, else the first locale variable that is set, else
// the system's user interface language.
std::uint32_t ChooseLanguage(const std::string& lang) {
  if (!lang.empty()) return lang == "ja" ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (EnvironmentSet(name)) {
      return std::string(std::getenv(name)).starts_with("ja") ? LANGUAGE_JAPANESE
                                                              : LANGUAGE_ENGLISH;
    }
  }
  return SystemPrefersJapanese() ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
}

// Colour only on a terminal unless asked for; NO_COLOR switches off the automatic choice.
bool ChooseColour(const std::string& color) {
  if (color == "always") return true;
  if (color == "never") return false;
  if (EnvironmentSet("NO_COLOR")) return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return StdoutIsTerminal();
}

// Opens the file of -o, when one is given.
bool OpenOutput(const Options& options) {
  if (options.output.empty() || OutputRedirected()) return true;
  std::string reason;
  if (!RedirectOutput(ArgumentPath(options.output), &reason)) {
    Complain("zda-dump: cannot write " + DisplayArgument(options.output) + ": " +
             TerminalSafe(reason));
    return false;
  }
  return true;
}

// -o may not name a file that is about to be read: an input, standard input or the plug-in.
bool CheckOutput(const Options& options, const std::filesystem::path& plugin) {
  if (options.output.empty()) return true;
  const std::string clash = OutputClash(options.output, options.files, plugin);
  if (clash.empty()) return true;
  Complain("zda-dump: -o " + DisplayArgument(options.output) + " is " + clash +
           ", which writing would destroy; nothing written");
  return false;
}

PluginChoice FindPlugin(const Options& options, const char* argv0) {
  const char* environment = std::getenv("ZDA_PLUGIN");
  const PluginChoice choice = ChoosePlugin(
      ProgramDirectory(argv0), ZDA_PLUGIN_INSTALLED_DIR,
      options.plugin.empty() ? std::filesystem::path() : ArgumentPath(options.plugin),
      environment != nullptr ? std::filesystem::path(environment) : std::filesystem::path());
  if (choice.file.empty()) {
    std::string places;
    for (const std::filesystem::path& place : choice.looked) {
      places += (places.empty() ? "" : ", ") + DisplayFilesystemPath(place);
    }
    Complain("zda-dump: no plug-in found (looked for " + places +
             "); name one with --plugin or ZDA_PLUGIN");
  }
  return choice;
}

std::string PluginLookupHelp() {
  std::string installed = ZDA_PLUGIN_INSTALLED_DIR;
  if (!installed.empty()) installed = ", else in " + installed + "/ from there";
  return std::string(
             "The plug-in: the file --plugin names, else the file the environment "
             "variable ZDA_PLUGIN names, else ") +
         PLUGIN_FILE_NAME + " next to zda-dump" + installed + ".";
}

// "-" may stand for standard input once; --name only goes with it and must hold a file name.
bool CheckStdinOptions(const Options& options) {
  const auto dashes = std::count(options.files.begin(), options.files.end(), "-");
  if (dashes > 1) {
    Complain("zda-dump: - (standard input) can be given only once");
    return false;
  }
  if (!options.name.empty() && dashes == 0) {
    Complain("zda-dump: --name goes with - (standard input) among the files");
    return false;
  }
  if (dashes == 1 &&
      NameForPlugin(options.name.empty() ? STDIN_DEFAULT_NAME : options.name).empty()) {
    Complain("zda-dump: --name " + DisplayArgument(options.name) + " holds no usable file name");
    return false;
  }
  return true;
}

// Copies standard input for "-", when it is among the files; false when it cannot be copied.
bool SpoolStdin(Options& options, std::unique_ptr<StdinFile>* input) {
  if (std::count(options.files.begin(), options.files.end(), "-") == 0) return true;
  std::string reason;
  *input = StdinFile::Spool(NameForPlugin(options.name.empty() ? STDIN_DEFAULT_NAME : options.name),
                            &reason);
  if (!*input) {
    Complain("zda-dump: -: " + reason);
    return false;
  }
  options.stdinPath = (*input)->Path();
  return true;
}

int ShowPluginVersion(const std::unique_ptr<Plugin>& plugin, const std::filesystem::path& file) {
  const PluginInfo info = plugin->Info();
  Write("plug-in " + DisplayFilesystemPath(file) + "\n");
  Write("  id      " + DisplayCp932(info.id) + "\n");
  // The version text holds a line feed before the maker's notice, which goes under the version.
  const std::string version = TerminalSafe(Cp932ToUtf8Lossy(info.versionText), true);
  std::string indented;
  for (const char character : version) {
    indented += character;
    if (character == '\n') indented += "          ";
  }
  Write("  version " + indented + "\n");
  Write("  filter  " + DisplayCp932(info.filterDescription) + " " +
        DisplayCp932(info.filePatterns) + "\n");
  return EXIT_ALL_ANALYSED;
}

// Whether the file can be opened for reading; a folder cannot.
bool Readable(const std::string& path) {
  const std::filesystem::path file = ArgumentPath(path);
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) return false;
  std::ifstream stream(file, std::ios::binary);
  return stream.is_open();
}

int RunProbe(Plugin& plugin, const Options& options) {
  int status = EXIT_ALL_ANALYSED;
  for (const std::string& file : options.files) {
    const std::string path = PathForPlugin(options, file);
    if (path.empty()) {
      status = EXIT_SOME_FAILED;
      continue;
    }
    const std::uint32_t answer = plugin.IsSupported(path);
    // The answer 0 also stands for a file that cannot be opened, which is a failure: reported with
    // the message the analysis gives it, as in every other mode.
    if (answer == 0 && !Readable(path)) {
      const Analysis analysis = plugin.Analyze(path, false);
      if (!analysis.success) {
        Complain(DisplayArgument(file) + ": " + DisplayCp932(analysis.message));
        status = EXIT_SOME_FAILED;
        continue;
      }
    }
    Write(std::to_string(answer) + " " + DisplayArgument(file) + "\n");
  }
  return status;
}

// --raw and --raw-report: the exact bytes the plug-in handed over, nothing else on stdout.
int RunRaw(Plugin& plugin, const Options& options) {
  const std::string& file = options.files.front();
  FileResult result;
  result.path = file;
  const std::string path = PathForPlugin(options, file);
  if (path.empty()) return EXIT_SOME_FAILED;
  result.analysis = plugin.Analyze(path, options.rawReport);
  const Analysis& analysis = result.analysis;
  if (!analysis.success || !analysis.blockProblem.empty()) {
    Complain(DisplayArgument(file) + ": " + TerminalSafe(result.FailureMessage()));
    return EXIT_SOME_FAILED;
  }
  if (!OpenOutput(options)) return EXIT_USAGE;
  SetStdoutBinary();
  if (options.rawReport) {
    if (analysis.report) Write(*analysis.report);
  } else {
    WriteOut(std::string_view(reinterpret_cast<const char*>(analysis.block.data()),
                              analysis.block.size()));
  }
  return EXIT_ALL_ANALYSED;
}

PageBytes ChoosePageBytes(const std::string& htmlBytes) {
  if (htmlBytes == "all") return PageBytes::ALL;
  if (htmlBytes == "windows") return PageBytes::WINDOWS;
  return PageBytes::AUTO;
}

// --html: the file is opened before anything is written, so that a file that cannot be read
// leaves nothing behind, as a failed analysis does; the page is then written as it is made.
int RunHtml(Plugin& plugin, const Options& options) {
  const std::string& file = options.files.front();
  const std::string path = PathForPlugin(options, file);
  if (path.empty()) return EXIT_SOME_FAILED;
  FileResult result = Examine(plugin, path);
  result.path = file;
  AddFindings(result);
  // A failed analysis still gets its page: the reason, and the items read before the failure.
  const int status = result.Succeeded() ? EXIT_ALL_ANALYSED : EXIT_SOME_FAILED;
  if (!result.Succeeded()) {
    Complain(DisplayArgument(file) + ": " + TerminalSafe(result.FailureMessage()));
    // A file that is not there, or cannot be read, has no bytes to show.
    if (!result.fileSize) return status;
  }
  const std::string lang = ChooseLanguage(options.lang) == LANGUAGE_JAPANESE ? "ja" : "en";
  HtmlPage page(result, ChoosePageBytes(options.htmlBytes), lang);
  std::string reason;
  if (!page.Open(&reason)) {
    Complain(DisplayArgument(file) + ": " + TerminalSafe(reason));
    return EXIT_SOME_FAILED;
  }
  if (page.Plan().capped) {
    Complain(DisplayArgument(file) + ": note: a page carries at most " +
             std::to_string(PAGE_MAX_CARRIED_BYTES >> 20) +
             " MiB of a file; this one carries the bytes around every item and gap");
  }
  if (!OpenOutput(options)) return EXIT_USAGE;
  SetStdoutBinary();
  if (!page.Write(CheckedOut(), &reason)) {
    // A page cut short is no page: the file of -o is not made.
    AbandonOutput();
    Complain(DisplayArgument(file) + ": " + TerminalSafe(reason));
    return EXIT_SOME_FAILED;
  }
  return status;
}

int RunAnalyses(Plugin& plugin, const Options& options, bool colour) {
  int status = EXIT_ALL_ANALYSED;
  bool first = true;
  for (const std::string& file : options.files) {
    const std::string path = PathForPlugin(options, file);
    if (path.empty()) {
      status = EXIT_SOME_FAILED;
      continue;
    }
    FileResult result = Examine(plugin, path);
    result.path = file;
    AddFindings(result);
    // A failed analysis is told on stderr first, then its partial tree and reason follow.
    if (!result.analysis.success) {
      Complain(DisplayArgument(file) + ": " + TerminalSafe(result.FailureMessage()));
    }
    if (options.json) {
      WriteFileJson(result, CheckedOut());
      CheckedOut() << '\n';
    } else {
      if (!first) CheckedOut() << '\n';
      WriteTree(result, colour, CheckedOut());
      first = false;
    }
    if (!result.Succeeded()) {
      if (result.analysis.success) {
        Complain(DisplayArgument(file) + ": " + TerminalSafe(result.FailureMessage()));
      }
      status = EXIT_SOME_FAILED;
    }
  }
  return status;
}

int Run(int argc, char** argv) {
  RemoveLeftoversOnSignals();
  Options options;
  CLI::App app{
      "Shows the structure of TGA and Sun raster files, as analysed by the ZDA_IMG.zda "
      "plug-in. For a file that fails it shows the items read before the failure and why "
      "(the structure, the offset, the numbers), in the tree, --json and --html; for a file that "
      "succeeds they show what the rules of --check find beside the items.\nExit status: 0 "
      "every file analysed, 1 some file failed (with --check: failed, or warned with --fail-on "
      "warn) or the output could not be written, 2 usage error or plug-in not loadable; a reader "
      "that goes away ends it with SIGPIPE, as any filter.",
      "zda-dump"};
  app.add_option("FILE", options.files, FILE_HELP);
  auto* json = app.add_flag("--json", options.json, "One JSON document per file, one per line");
  auto* raw = app.add_flag("--raw", options.raw, "Write the analysed-data block of FILE as is");
  auto* rawReport = app.add_flag("--raw-report", options.rawReport,
                                 "Write the report of FILE as is (code page 932, no NUL)");
  auto* html =
      app.add_flag("--html", options.html,
                   "Write one self-contained HTML page of FILE: the item tree beside a hex view "
                   "(a failure's page too, with its reason and where it stopped; exit status 1)");
  app.add_option(
         "--html-bytes", options.htmlBytes,
         "Bytes the page carries: auto (all up to " + std::to_string(PAGE_ALL_BYTES_LIMIT >> 20) +
             " MiB, else windows), all (up to " + std::to_string(PAGE_MAX_CARRIED_BYTES >> 20) +
             " MiB, else windows and a note), or windows around every item's start and "
             "end and every gap")
      ->check(CLI::IsMember({"auto", "all", "windows"}));
  app.add_option("-o,--output", options.output,
                 "Write to this file instead of stdout (as is, without a shell re-encoding it); "
                 "it takes the old file's place once complete, and may not be a FILE or the "
                 "plug-in");
  auto* probe = app.add_flag("--probe", options.probe,
                             "Print the plug-in's support answer (0, 1 Sun raster, 2 TGA) per "
                             "FILE; a FILE that cannot be opened fails");
  json->excludes(raw, rawReport, probe, html);
  html->excludes(raw, rawReport, probe);
  raw->excludes(rawReport, probe);
  rawReport->excludes(probe);
  AddCheckOptions(app, options.check, options.files, {raw, rawReport, probe, html});
  app.add_option("--color", options.color, "Colours: auto (on a terminal), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_option("--lang", options.lang,
                 "Language of the plug-in's messages (default: ja when LC_ALL, LC_MESSAGES or LANG "
                 "starts with ja, else en)")
      ->check(CLI::IsMember({"en", "ja"}));
  app.add_option("--plugin", options.plugin,
                 "Plug-in file to load, before ZDA_PLUGIN and the places below");
  app.add_option("--name", options.name,
                 std::string("Name the plug-in sees for - (default: ") + STDIN_DEFAULT_NAME +
                     "); its extension decides for TGA");
  app.add_option("--as", options.as,
                 "Show each FILE to the plug-in as this format, whatever its name: tga (the "
                 "plug-in knows a TGA file only by its .tga name; a Sun raster by its first bytes)")
      ->check(CLI::IsMember({"tga"}));
  app.add_flag("--version", options.version, "Show the versions of zda-dump and the plug-in");
  app.footer(PluginLookupHelp());
  // UTF-8 on Windows too, so that names outside the ANSI code page survive.
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? EXIT_ALL_ANALYSED : EXIT_USAGE;
  }
  if (!options.version && options.files.empty() && !CheckTakesNoFile(options.check)) {
    Complain("zda-dump: no FILE given (see zda-dump --help)");
    return EXIT_USAGE;
  }
  options.files = ExpandFileArguments(options.files);
  if (!CheckStdinOptions(options)) return EXIT_USAGE;
  if ((options.raw || options.rawReport || options.html) && options.files.size() != 1) {
    Complain(std::string("zda-dump: ") +
             (options.raw         ? "--raw"
              : options.rawReport ? "--raw-report"
                                  : "--html") +
             " takes exactly one FILE");
    return EXIT_USAGE;
  }

  const PluginChoice choice = FindPlugin(options, argv[0]);
  if (!CheckOutput(options, choice.file)) return EXIT_USAGE;
  // The host's own version even when the plug-in turns out not to load.
  if (options.version) {
    if (!OpenOutput(options)) return EXIT_USAGE;
    Write(std::string("zda-dump ") + ZDA_DUMP_VERSION + "\n");
  }
  if (choice.file.empty()) return EXIT_USAGE;
  const std::filesystem::path& pluginFile = choice.file;
  std::string reason;
  const std::unique_ptr<Plugin> plugin = Plugin::Load(pluginFile, &reason);
  if (!plugin) {
    Complain("zda-dump: cannot load the plug-in " + DisplayFilesystemPath(pluginFile) + ": " +
             reason);
    return EXIT_USAGE;
  }
  // Colour only on a terminal: never into the file of -o unless asked for.
  const bool colour = !options.json && (options.output.empty() || options.color == "always") &&
                      ChooseColour(options.color);
  PrepareConsole(colour);
  if (options.version) {
    return ShowPluginVersion(plugin, pluginFile);
  }
  plugin->SetLanguage(ChooseLanguage(options.lang));
  std::unique_ptr<StdinFile> input;
  if (!SpoolStdin(options, &input)) return EXIT_SOME_FAILED;
  std::unique_ptr<TgaAliases> aliases;
  if (options.as == "tga") {
    std::string aliasFailure;
    aliases = TgaAliases::Make(&aliasFailure);
    if (!aliases) {
      Complain("zda-dump: " + TerminalSafe(aliasFailure));
      return EXIT_SOME_FAILED;
    }
    options.aliases = aliases.get();
  }
  if (options.raw || options.rawReport) return RunRaw(*plugin, options);
  if (options.html) return RunHtml(*plugin, options);
  if (!OpenOutput(options)) return EXIT_USAGE;
  if (CheckRequested(options.check)) {
    return RunCheckMode(options.check, *plugin,
                        {options.files, options.stdinPath, pluginFile, options.json, colour,
                         ChooseLanguage(options.lang), argv[0]});
  }
  return options.probe ? RunProbe(*plugin, options) : RunAnalyses(*plugin, options, colour);
}

}  // namespace

}  // namespace zda::dump

int main(int argc, char** argv) {
  int status = zda::dump::Run(argc, argv);
  std::string reason;
  if (!zda::dump::FinishOutput(&reason)) {
    const std::string line = "zda-dump: cannot write the output: " + reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (status == 0) status = 1;
  }
  return status;
}
