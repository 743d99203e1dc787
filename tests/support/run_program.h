// Running a program as a user would, for the end-to-end tests of zda-dump: its exit status and
// what it wrote on stdout and stderr.
#pragma once

#include <string>
#include <vector>

namespace zda::test {

struct Outcome {
  int status = -1;  // the exit status, -1 when the program did not exit
  std::string out;
  std::string err;
};

// The whole content of a file, empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Runs program with args and exactly the environment given; stdout and stderr go to files.
// stdoutPath, when given, takes stdout instead (/dev/full for write errors).
Outcome RunProgram(const std::string& program, std::vector<std::string> args,
                   std::vector<std::string> environment = {}, const std::string& stdoutPath = "");

// Runs program with args and exactly the environment given on a pseudo-terminal, as a user at a
// terminal would; what it wrote there (stdout and stderr both).
std::string RunOnTerminal(const std::string& program, std::vector<std::string> args,
                          std::vector<std::string> environment);

// The NUL-terminated pointer array execve takes, pointing into texts.
std::vector<char*> Pointers(std::vector<std::string>& texts);

}  // namespace zda::test
