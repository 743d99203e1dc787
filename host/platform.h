// What zda-dump needs from the operating system: loading the plug-in, converting its code-page-932
// texts, and the console. platform_posix.cpp and platform_windows.cpp implement it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_api.h"

namespace zda::dump {

// Converts code-page-932 (Shift-JIS) bytes to UTF-8; false when they are not valid code page 932.
bool Cp932ToUtf8(std::string_view bytes, std::string* out);

// A path as the program received it, as UTF-8 for display: the ANSI code page on Windows; on
// Linux the bytes are kept, with anything that is not UTF-8 replaced.
std::string PathToUtf8(std::string_view path);

// The program's arguments, argv[0] included: on Windows taken from the wide command line and
// given as UTF-8, so that no name is lost to the ANSI code page; elsewhere argv as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// A file named on the command line, as the file system takes it.
std::filesystem::path ArgumentPath(const std::string& argument);
// A file named on the command line, as the plug-in takes it: on Windows with backslashes for
// separators, as a Windows host gives it, in the ANSI code page, or in its short (8.3) form where
// the name has characters outside that code page; the argument itself elsewhere.
std::string PluginFileName(const std::string& argument);

// The inverse of ArgumentPath: a path as a command-line argument names it (UTF-8 on Windows).
std::string PathArgument(const std::filesystem::path& path);
// The FILE arguments as the program is to read them. Windows shells leave wildcards to the
// program: there an argument whose final component holds * or ? stands for the files it matches,
// in the order of their names (folders left out), and stays as typed when it matches none.
// Elsewhere the shell has expanded them: the arguments as they are.
std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files);
// Removes a file; quietly, where nothing can be done about a failure.
void RemoveFileQuietly(const std::filesystem::path& path);

// The folder of the running program, where the plug-in is looked for by default.
std::filesystem::path ProgramDirectory(const char* argv0);

bool StdoutIsTerminal();
// Readies the console for UTF-8 text and, when colour is on, for escape sequences.
void PrepareConsole(bool colour);
// No line-end translation on stdout, for the exact bytes of --raw and --raw-report.
void SetStdoutBinary();
// The user interface language when no locale variable is set: true for Japanese.
bool SystemPrefersJapanese();

// The loaded library; null with the loader's reason when it cannot be loaded.
void* OpenLibrary(const std::filesystem::path& file, std::string* reason);
void CloseLibrary(void* library);
void* FindExport(void* library, const char* name);

struct LocalMemory {
  LocalLockFn lock = nullptr;
  LocalUnlockFn unlock = nullptr;
  LocalFreeFn free = nullptr;
  LocalSizeFn size = nullptr;
};

// The functions that own the plug-in's blocks: the system's on Windows, the plug-in's own
// exports on Linux. The name of the first one missing when they cannot all be found.
bool FindLocalMemory(void* library, LocalMemory* out, std::string* missing);

}  // namespace zda::dump
