// A file's name as a word of a command that a user pastes into a shell: the shell must hand back
// exactly the name and run nothing inside it.
#pragma once

#include <optional>
#include <string>

namespace zda::dump {

// For a POSIX shell: plain names as they are, others in single quotes (a quote inside as '\''),
// as shlex.quote and ls write them; a name that starts with "-" gets "./" so that it is no option.
std::string PosixShellWord(const std::string& name);

// For both cmd.exe and PowerShell: in double quotes when that keeps the name literal in both;
// nothing when no quoting does (a name holding % ! ^ & | < > " $ ` or a control character).
std::optional<std::string> WindowsShellWord(const std::string& name);

// The word for the shells of the system zda-dump runs on; "FILE" stands for a name that no
// quoting can carry.
std::string ShellWord(const std::string& name);

}  // namespace zda::dump
