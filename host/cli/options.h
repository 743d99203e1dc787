// zda-dump's command line: what a run does (its mode, chosen once while the line is read) and the
// settings it does it with, every enumerated value an enum from the start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/check/run.h"
#include "host/views/html_page.h"

namespace zda::dump {

inline constexpr int EXIT_ALL_ANALYSED = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;  // also a plug-in that cannot be loaded

enum class Mode { TREE, JSON, PAGE, PICTURE, RAW, RAW_REPORT, PROBE, CHECK, WORKER, VERSION };

enum class Colour { AUTO, ALWAYS, NEVER };
// --lang; without it the environment and the system choose.
enum class Language { CHOSEN_BY_SYSTEM, EN, JA };
// --as: the format the plug-in is to take a FILE for, whatever its name.
enum class ShowAs { OWN_NAME, TGA };

struct Options {
  Mode mode = Mode::TREE;
  std::vector<std::string> files;
  // The mode options as given: --version runs with any of them, and the checks that come before
  // it still name them.
  bool json = false;
  bool html = false;
  bool raw = false;
  bool rawReport = false;
  bool probe = false;
  bool version = false;
  bool check = false;
  bool worker = false;         // --check-worker: a worker of a --check run, not for users
  bool workerEntries = false;  // --check-worker-entries: its answers carry the report's entries
  PageBytes htmlBytes = PageBytes::AUTO;
  std::string picture;  // --picture: the PNG file to write, - for stdout
  std::string output;   // -o: instead of stdout; --picture's file, when not stdout
  Colour colour = Colour::AUTO;
  Language language = Language::CHOSEN_BY_SYSTEM;
  std::string plugin;
  std::string name;  // --name: what the plug-in sees for standard input
  ShowAs as = ShowAs::OWN_NAME;
  CheckSettings checks;  // the settings of --check, language, json and colour set once known
  // --rule and --rules as given; checks.rules holds what they set, the file's lines first.
  std::vector<std::string> ruleTexts;
  std::string rulesFile;
  bool workerJunit = false;  // --check-worker-junit: a worker that writes JUnit test cases too
};

// Reads the command line (UTF-8 arguments, argv[0] included) into options. The exit status when
// the run ends here: --help, or a usage error, said on stdout or stderr as CLI11 says it.
std::optional<int> ParseCommandLine(const std::vector<std::string>& arguments, Options* options);

// Whether the run needs no FILE argument: a list of files, or a worker.
bool TakesNoFile(const Options& options);

}  // namespace zda::dump
