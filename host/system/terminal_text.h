// Text from outside the program (file names, the plug-in's texts) made safe for a terminal: a
// control character in a name must not move the cursor, retitle the window or forge a line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zda::dump {

// UTF-8 with every C0 control, DEL and C1 control written as an escape (\x1B, \u009B); line
// feeds are kept when keepLineFeeds is set.
std::string TerminalSafe(std::string_view utf8, bool keepLineFeeds = false);

// A file name as given on the command line, for the terminal.
std::string DisplayArgument(std::string_view argument);
// A path of this program's own (the plug-in's file), for the terminal.
std::string DisplayFilesystemPath(const std::filesystem::path& path);
// A file name as the plug-in recorded it (the level-0 name), for the terminal.
std::string DisplayPluginPath(std::string_view path);
// A code-page-932 text of the plug-in, for the terminal.
std::string DisplayCp932(std::string_view bytes);
// The plug-in's report for the terminal: LF line ends, the file name (the block's, fileName) as
// DisplayPluginPath shows it, every other control escaped.
std::string DisplayReport(std::string_view report, std::string_view fileName);

}  // namespace zda::dump
