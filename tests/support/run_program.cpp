/*
 * Starts a program in a forked child and collects what it wrote, through two capture files or a
 * pseudo-terminal. Both runners put the program path in front of the arguments and build the exec
 * arrays before forking.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_files.h"

namespace zda::test {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RunOnTerminal(const std::string& program, std::vector<std::string> args,
                          std::vector<std::string> environment) {
  args.insert(args.begin(), program);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  // On Linux the read fails with EIO once the child's side is closed, so zero and negative results
  // both end the loop. Waiting first could hang on a child blocked by a full terminal buffer.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  waitpid(child, nullptr, 0);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers stay valid only while texts and its strings are neither resized nor destroyed.
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

Outcome RunProgram(const std::string& program, std::vector<std::string> args,
                   std::vector<std::string> environment, const std::string& stdoutPath) {
  static TempDir outputs;
  const std::string outFile = (outputs.Path() / "stdout").string();
  const std::string errFile = (outputs.Path() / "stderr").string();
  args.insert(args.begin(), program);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    const std::string outPath = stdoutPath.empty() ? outFile : stdoutPath;
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. A plain exit would run static destructors in the child, and
    // that of outputs would delete the directory the parent reads from.
    _exit(127);
  }
  Outcome run;
  int wait = 0;
  waitpid(child, &wait, 0);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

}  // namespace zda::test
