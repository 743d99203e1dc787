// Files of the program's own (the copy of standard input and its folder, the link that shows a
// file to the plug-in under a ".tga" name and its folder, the new file of -o) that
// must not outlive it when it is ended from outside: Ctrl+C, a closed terminal, kill, a reader
// of its output that went away. They are removed, and the program then ends as the signal would
// have ended it (the exit status of a shell shows the signal).
#pragma once

#include <filesystem>

namespace zda::dump {

// Files come before the folders that hold them.
enum class Leftover {
  STDIN_COPY,
  STDIN_FOLDER,
  ALIAS_LINK,
  ALIAS_FOLDER,
  OUTPUT_FILE,
  JUNIT_FILE,
  COUNT
};

// Whether the slot holds a folder (removed as one) rather than a file.
constexpr bool IsFolder(Leftover slot) {
  return slot == Leftover::STDIN_FOLDER || slot == Leftover::ALIAS_FOLDER;
}

// Takes over SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ on Linux, except those the program was
// started with ignored (nohup); on Windows the console's Ctrl+C, Ctrl+Break and close events.
void RemoveLeftoversOnSignals();

// path is removed if a signal ends the program before Forget(slot); a later call replaces it.
void RemoveOnSignal(Leftover slot, const std::filesystem::path& path);
void Forget(Leftover slot);

}  // namespace zda::dump
