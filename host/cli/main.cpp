// zda-dump: shows the structure of TGA and Sun raster files as the ZDA_IMG.zda plug-in sees it,
// loading the plug-in as any host does and calling it through its exports only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/build_config.h"
#include "host/check/run.h"
#include "host/check/worker.h"
#include "host/model/diagnosis.h"
#include "host/model/examine.h"
#include "host/model/picture.h"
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
#include "host/views/png_picture.h"
#include "host/views/tree_view.h"
#include "options.h"

namespace zda::dump {

namespace {

// What a run holds besides its options: where standard input was copied to, for "-", and where a
// FILE gets its ".tga" name, with --as tga.
struct Session {
  const Options& options;
  std::string stdinPath;
  TgaAliases* aliases = nullptr;
};

void Write(const std::string& text) {
  WriteOut(text);
}

void Complain(const std::string& text) {
  const std::string line = text + "\n";
  FlushOutput();  // keep the order of the two streams on a terminal
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// A failed FILE on stderr: the plug-in's message line as it ever was (scripts match it), then, for
// an analysis that failed, the reason zda-dump found, indented, on the line after it.
void ComplainOfFailure(const std::string& file, const std::string& message,
                       const std::optional<Diagnosis>& diagnosis, std::uint32_t language) {
  Complain(DisplayArgument(file) + ": " + TerminalSafe(message));
  if (diagnosis) {
    Complain("  " + ReasonKindName(diagnosis->failure.reason) + ": " +
             TerminalSafe(DiagnosisText(*diagnosis, language)));
  }
}

void ComplainOfFailure(const std::string& file, const FileResult& result) {
  if (!result.analysis.success && result.otherFormat) {
    Complain(DisplayArgument(file) + ": " + TerminalSafe(result.FailureMessage()));
    Complain(std::string("  ") + FAIL_NOT_THIS_FORMAT + ": " + *result.otherFormat);
    return;
  }
  ComplainOfFailure(file, result.FailureMessage(),
                    result.analysis.success ? std::nullopt : result.diagnosis, result.language);
}

// The reason of a failed analysis of the plug-in, for the modes that do not examine the file.
std::optional<Diagnosis> DiagnoseFailure(Plugin& plugin, const std::string& path,
                                         const Analysis& analysis) {
  if (analysis.success) return std::nullopt;
  return Diagnose(PluginFileName(path), plugin.Language(), analysis.message);
}

// The path the plug-in is given for a FILE of the command line; empty, with the reason said on
// stderr, when a FILE cannot be shown under its ".tga" name.
std::string PathForPlugin(const Session& session, const std::string& file) {
  if (file == "-") return session.stdinPath;
  if (session.aliases == nullptr) return file;
  std::string reason;
  std::string alias = session.aliases->Alias(file, &reason);
  if (alias.empty()) Complain(DisplayArgument(file) + ": " + TerminalSafe(reason));
  return alias;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The language of the plug-in's messages: --lang, else the first locale variable that is set, else
// the system's user interface language.
std::uint32_t ChooseLanguage(Language language) {
  if (language != Language::CHOSEN_BY_SYSTEM) {
    return language == Language::JA ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (EnvironmentSet(name)) {
      return std::string(std::getenv(name)).starts_with("ja") ? LANGUAGE_JAPANESE
                                                              : LANGUAGE_ENGLISH;
    }
  }
  return SystemPrefersJapanese() ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
}

// Colour only on a terminal unless asked for; NO_COLOR switches off the automatic choice.
bool ChooseColour(Colour colour) {
  if (colour == Colour::ALWAYS) return true;
  if (colour == Colour::NEVER) return false;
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

// Nor may the file of --junit, which is written as -o's is.
bool CheckJunitFile(const Options& options, const std::vector<std::string>& inputs,
                    const std::filesystem::path& plugin) {
  const std::string& junit = options.checks.junit;
  if (junit.empty()) return true;
  std::vector<std::string> taken = inputs;
  if (!options.output.empty()) taken.push_back(options.output);
  const std::string clash = OutputClash(junit, taken, plugin);
  if (clash.empty()) return true;
  Complain("zda-dump: --junit " + DisplayArgument(junit) + " is " + clash +
           ", which writing would destroy; nothing written");
  return false;
}

// -o may not name a file that is about to be read: an input, standard input or the plug-in.
bool CheckOutput(const Options& options, const std::filesystem::path& plugin) {
  std::vector<std::string> inputs = options.files;
  if (!options.checks.walk.filesFrom.empty()) inputs.push_back(options.checks.walk.filesFrom);
  if (options.output.empty()) return CheckJunitFile(options, inputs, plugin);
  // With --check the list is read too: from a file, or from standard input.
  const std::string clash = OutputClash(options.output, inputs, plugin);
  if (clash.empty()) return CheckJunitFile(options, inputs, plugin);
  Complain(std::string("zda-dump: ") + (options.mode == Mode::PICTURE ? "--picture " : "-o ") +
           DisplayArgument(options.output) + " is " + clash +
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
bool SpoolStdin(Session& session, std::unique_ptr<StdinFile>* input) {
  const Options& options = session.options;
  if (std::count(options.files.begin(), options.files.end(), "-") == 0) return true;
  std::string reason;
  std::string name = NameForPlugin(options.name.empty() ? STDIN_DEFAULT_NAME : options.name);
  // With --as tga the copy carries a ".tga" name, which is how the plug-in knows a TGA file.
  if (options.as == ShowAs::TGA) name = TgaAliasName(ArgumentPath(name));
  *input = StdinFile::Spool(name, &reason);
  if (!*input) {
    Complain("zda-dump: -: " + reason);
    return false;
  }
  session.stdinPath = (*input)->Path();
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

// Whether the file can be opened for reading. Only a regular file can: the plug-in opens no other
// kind, and opening a FIFO here would wait for a writer that may never come.
bool Readable(const std::string& path) {
  const std::filesystem::path file = ArgumentPath(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  std::ifstream stream(file, std::ios::binary);
  return stream.is_open();
}

int RunProbe(Plugin& plugin, const Session& session) {
  int status = EXIT_ALL_ANALYSED;
  for (const std::string& file : session.options.files) {
    const std::string path = PathForPlugin(session, file);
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
        ComplainOfFailure(file, Cp932ToUtf8Lossy(analysis.message),
                          DiagnoseFailure(plugin, path, analysis), plugin.Language());
        status = EXIT_SOME_FAILED;
        continue;
      }
    }
    Write(std::to_string(answer) + " " + DisplayArgument(file) + "\n");
  }
  return status;
}

// --raw and --raw-report: the exact bytes the plug-in handed over, nothing else on stdout.
int RunRaw(Plugin& plugin, const Session& session, bool report) {
  const Options& options = session.options;
  const std::string& file = options.files.front();
  FileResult result;
  result.path = file;
  const std::string path = PathForPlugin(session, file);
  if (path.empty()) return EXIT_SOME_FAILED;
  result.analysis = plugin.Analyze(path, report);
  const Analysis& analysis = result.analysis;
  if (!analysis.success || !analysis.blockProblem.empty()) {
    ComplainOfFailure(file, result.FailureMessage(), DiagnoseFailure(plugin, path, analysis),
                      plugin.Language());
    return EXIT_SOME_FAILED;
  }
  if (!OpenOutput(options)) return EXIT_USAGE;
  SetStdoutBinary();
  if (report) {
    if (analysis.report) Write(*analysis.report);
  } else {
    WriteOut(std::string_view(reinterpret_cast<const char*>(analysis.block.data()),
                              analysis.block.size()));
  }
  return EXIT_ALL_ANALYSED;
}

// The one FILE of --html and --picture, examined and shown by its name on the command line;
// nothing when it cannot be given to the plug-in (the reason said).
std::optional<FileResult> ExamineOnlyFile(Plugin& plugin, const Session& session,
                                          const ExamineOptions& examine = {}) {
  const std::string& file = session.options.files.front();
  const std::string path = PathForPlugin(session, file);
  if (path.empty()) return std::nullopt;
  FileResult result = Examine(plugin, path, examine);
  result.path = file;
  return result;
}

// --html: the file is opened before anything is written, so that a file that cannot be read
// leaves nothing behind, as a failed analysis does; the page is then written as it is made.
int RunHtml(Plugin& plugin, const Session& session) {
  const Options& options = session.options;
  const std::string& file = options.files.front();
  std::optional<FileResult> examined = ExamineOnlyFile(plugin, session);
  if (!examined) return EXIT_SOME_FAILED;
  FileResult& result = *examined;
  // A failed analysis still gets its page: the reason, and the items read before the failure.
  const int status = result.Succeeded() ? EXIT_ALL_ANALYSED : EXIT_SOME_FAILED;
  if (!result.Succeeded()) {
    ComplainOfFailure(file, result);
    // A file that is not there, cannot be read, or changed while it was read has no bytes to show.
    if (!result.fileSize || !result.readProblem.empty()) return status;
  }
  const std::string lang = ChooseLanguage(options.language) == LANGUAGE_JAPANESE ? "ja" : "en";
  HtmlPage page(result, options.htmlBytes, lang);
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

// Why a picture with this header is not written; empty when it is.
std::string PictureRefusal(const std::optional<picture::PictureHeader>& header) {
  if (!header) return "no picture: the analysis did not read the header of an image";
  const std::uint64_t pixels = std::uint64_t{header->width} * header->height;
  if (pixels == 0) return "no picture: the image has no pixels";
  if (pixels <= PNG_MAX_PIXELS) return {};
  return "no picture: " + std::to_string(header->width) + " x " + std::to_string(header->height) +
         " pixels are more than --picture writes (" + std::to_string(PNG_MAX_PIXELS) + ")";
}

// Decodes the picture into a PNG file's bytes; empty, with the reason said, when no pixel decodes
// or the encoder fails.
std::string EncodePicture(FileResult& result, const picture::PictureHeader& header,
                          const std::string& file) {
  PngPicture png(header.width, header.height);
  AddPicture(result, PictureFor::VIEWS, [&](const picture::PictureRow& row) { png.Put(row); });
  if (!result.picture || result.picture->summary.pixelsDecoded == 0) {
    const char* why = result.picture ? result.picture->summary.stop.detail : "";
    Complain(DisplayArgument(file) + ": no picture: no pixel decodes" +
             (why[0] != '\0' ? std::string(" (") + why + ")" : std::string()));
    return {};
  }
  std::string bytes = png.Encode();
  if (bytes.empty()) Complain(DisplayArgument(file) + ": no picture: the PNG encoder failed");
  return bytes;
}

// --picture decodes the picture itself, row by row into the PNG; its line shows no finding.
constexpr ExamineOptions DECODED_HERE{.findings = false, .picture = std::nullopt};

// --picture: the decoded picture as PNG. Nothing is written when no pixel can be decoded; a
// picture decoded in part is written as far as it goes, and the run fails.
int RunPicture(Plugin& plugin, const Session& session) {
  const Options& options = session.options;
  const std::string& file = options.files.front();
  std::optional<FileResult> examined = ExamineOnlyFile(plugin, session, DECODED_HERE);
  if (!examined) return EXIT_SOME_FAILED;
  FileResult& result = *examined;
  if (!result.Succeeded()) ComplainOfFailure(file, result);
  const std::optional<picture::PictureHeader> header = PictureHeaderOf(result);
  if (const std::string refusal = PictureRefusal(header); !refusal.empty()) {
    Complain(DisplayArgument(file) + ": " + refusal);
    return EXIT_SOME_FAILED;
  }
  const std::string bytes = EncodePicture(result, *header, file);
  if (bytes.empty()) return EXIT_SOME_FAILED;
  if (!OpenOutput(options)) return EXIT_USAGE;
  SetStdoutBinary();
  WriteOut(bytes);
  if (result.picture->Complete()) return EXIT_ALL_ANALYSED;
  const picture::PictureSummary& summary = result.picture->summary;
  Complain(DisplayArgument(file) + ": note: " + std::to_string(summary.pixelsDecoded) + " of " +
           std::to_string(summary.pixelsNeeded) + " pixels decoded (" + summary.stop.detail +
           "); the rest are transparent");
  return EXIT_SOME_FAILED;
}

// The tree or --json of every FILE.
int RunAnalyses(Plugin& plugin, const Session& session, bool json, bool colour) {
  int status = EXIT_ALL_ANALYSED;
  bool first = true;
  for (const std::string& file : session.options.files) {
    const std::string path = PathForPlugin(session, file);
    if (path.empty()) {
      status = EXIT_SOME_FAILED;
      continue;
    }
    FileResult result = Examine(plugin, path);
    result.path = file;
    // A failed analysis is told on stderr first, then its partial tree and reason follow.
    if (!result.analysis.success) ComplainOfFailure(file, result);
    if (json) {
      WriteFileJson(result, CheckedOut());
      CheckedOut() << '\n';
    } else {
      if (!first) CheckedOut() << '\n';
      WriteTree(result, colour, CheckedOut());
      first = false;
    }
    if (!result.Succeeded()) {
      if (result.analysis.success) ComplainOfFailure(file, result);
      status = EXIT_SOME_FAILED;
    }
  }
  return status;
}

// The plug-in and the console, once the command line is known to be sound.
struct Loaded {
  std::filesystem::path pluginFile;
  std::unique_ptr<Plugin> plugin;
  bool colour = false;
};

// The checks of the command line that CLI11 cannot make, then the plug-in, loaded; the exit status
// when the run ends here.
std::optional<int> Load(Options& options, const char* argv0, Loaded* loaded) {
  if (!options.version && options.files.empty() && !TakesNoFile(options)) {
    Complain("zda-dump: no FILE given (see zda-dump --help)");
    return EXIT_USAGE;
  }
  // --check walks folders: there a wildcard stands for the folders it matches too.
  options.files = ExpandFileArguments(options.files, options.check);
  if (!CheckStdinOptions(options)) return EXIT_USAGE;
  const bool picture = options.mode == Mode::PICTURE;
  if ((options.raw || options.rawReport || options.html || picture) && options.files.size() != 1) {
    Complain(std::string("zda-dump: ") +
             (options.raw         ? "--raw"
              : options.rawReport ? "--raw-report"
              : picture           ? "--picture"
                                  : "--html") +
             " takes exactly one FILE");
    return EXIT_USAGE;
  }

  const PluginChoice choice = FindPlugin(options, argv0);
  if (!CheckOutput(options, choice.file)) return EXIT_USAGE;
  // The host's own version even when the plug-in turns out not to load.
  if (options.version) {
    if (!OpenOutput(options)) return EXIT_USAGE;
    Write(std::string("zda-dump ") + ZDA_DUMP_VERSION + "\n");
  }
  if (choice.file.empty()) return EXIT_USAGE;
  loaded->pluginFile = choice.file;
  std::string reason;
  loaded->plugin = Plugin::Load(loaded->pluginFile, &reason);
  if (!loaded->plugin) {
    Complain("zda-dump: cannot load the plug-in " + DisplayFilesystemPath(loaded->pluginFile) +
             ": " + reason);
    return EXIT_USAGE;
  }
  // Colour only on a terminal: never into the file of -o unless asked for.
  loaded->colour = !options.json && (options.output.empty() || options.colour == Colour::ALWAYS) &&
                   ChooseColour(options.colour);
  PrepareConsole(loaded->colour);
  return std::nullopt;
}

// What the modes that read files hold while they run: the copy of standard input, the ".tga"
// names of --as tga.
struct Files {
  std::unique_ptr<StdinFile> input;
  std::unique_ptr<TgaAliases> aliases;
};

std::optional<int> ReadyFiles(Plugin& plugin, Session& session, Files* files) {
  const Options& options = session.options;
  plugin.SetLanguage(ChooseLanguage(options.language));
  if (!SpoolStdin(session, &files->input)) return EXIT_SOME_FAILED;
  if (options.as == ShowAs::TGA) {
    std::string aliasFailure;
    files->aliases = TgaAliases::Make(&aliasFailure);
    if (!files->aliases) {
      Complain("zda-dump: " + TerminalSafe(aliasFailure));
      return EXIT_SOME_FAILED;
    }
    session.aliases = files->aliases.get();
  }
  return std::nullopt;
}

int RunCheckParent(const Session& session, const Loaded& loaded, const char* argv0) {
  const Options& options = session.options;
  if (!OpenOutput(options)) return EXIT_USAGE;
  CheckSettings settings = options.checks;
  settings.json = options.json;
  settings.colour = loaded.colour;
  settings.language = ChooseLanguage(options.language) == LANGUAGE_JAPANESE ? "ja" : "en";
  settings.output = options.output;
  settings.asTga = options.as == ShowAs::TGA;
  settings.facts.dumpVersion = ZDA_DUMP_VERSION;
  settings.facts.pluginFile = DisplayFilesystemPath(loaded.pluginFile);
  const std::string version = Cp932ToUtf8Lossy(loaded.plugin->Info().versionText);
  settings.facts.pluginVersion = version.substr(0, version.find_first_of("\r\n"));
  if (!options.output.empty() && IsNewOrRegularFile(ArgumentPath(options.output))) {
    settings.outputIdentity = IdentifyFile(ArgumentPath(options.output));
  }
  return RunCheck(settings, options.files, session.stdinPath, loaded.pluginFile, argv0);
}

int RunCheckWorkerMode(const Session& session, const Loaded& loaded) {
  if (!OpenOutput(session.options)) return EXIT_USAGE;
  const Options& options = session.options;
  LineFormat format;
  format.json = options.json;
  format.colour = loaded.colour;
  format.ci = options.checks.ci;
  format.junit = options.workerJunit;
  format.summary = options.checks.summary;
  format.checksum = options.checks.checksum;
  format.entries = options.workerEntries;
  format.pages = options.checks.pages;
  format.language = ChooseLanguage(options.language) == LANGUAGE_JAPANESE ? "ja" : "en";
  return RunCheckWorker(*loaded.plugin, {format, &options.checks.rules, session.aliases});
}

int RunListing(const Session& session, const Loaded& loaded, Mode mode) {
  if (!OpenOutput(session.options)) return EXIT_USAGE;
  if (mode == Mode::PROBE) return RunProbe(*loaded.plugin, session);
  return RunAnalyses(*loaded.plugin, session, mode == Mode::JSON, loaded.colour);
}

int Run(int argc, char** argv) {
  RemoveLeftoversOnSignals();
  Options options;
  // UTF-8 on Windows too, so that names outside the ANSI code page survive.
  if (const std::optional<int> status =
          ParseCommandLine(CommandLineArguments(argc, argv), &options)) {
    return *status;
  }
  Loaded loaded;
  if (const std::optional<int> status = Load(options, argv[0], &loaded)) return *status;
  Session session{options, {}, nullptr};
  Files files;
  if (options.mode != Mode::VERSION) {
    if (const std::optional<int> status = ReadyFiles(*loaded.plugin, session, &files)) {
      return *status;
    }
  }
  switch (options.mode) {
    case Mode::VERSION:
      return ShowPluginVersion(loaded.plugin, loaded.pluginFile);
    case Mode::RAW:
      return RunRaw(*loaded.plugin, session, false);
    case Mode::RAW_REPORT:
      return RunRaw(*loaded.plugin, session, true);
    case Mode::PAGE:
      return RunHtml(*loaded.plugin, session);
    case Mode::PICTURE:
      return RunPicture(*loaded.plugin, session);
    case Mode::CHECK:
      return RunCheckParent(session, loaded, argv[0]);
    case Mode::WORKER:
      return RunCheckWorkerMode(session, loaded);
    case Mode::PROBE:
    case Mode::JSON:
    case Mode::TREE:
      return RunListing(session, loaded, options.mode);
  }
  return EXIT_USAGE;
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
