// The command line as zda-dump reads it: its arguments in UTF-8, the files they name as the file
// system and as the plug-in take them, and the program's own place. arguments_posix.cpp and
// arguments_windows.cpp implement it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zda::dump {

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
// in the order of their names (folders left out unless folders is true, as --check walks them),
// and stays as typed when it matches none. Elsewhere the shell has expanded them: the arguments as
// they are.
std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files, bool folders);

// The folder of the running program, where the plug-in is looked for by default.
std::filesystem::path ProgramDirectory(const char* argv0);

}  // namespace zda::dump
