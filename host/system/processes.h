// The workers of --check: child processes with their standard input and output on pipes, waited
// on together. processes_posix.cpp starts them with posix_spawn and polls the pipes;
// processes_windows.cpp with CreateProcessW, overlapped named pipes and a completion port.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zda::dump {

// The running program's own file, to start it again as a worker.
std::filesystem::path SelfProgram(const char* argv0);

// In a worker: standard input and output as bytes, and the worker ends with its parent where the
// system can tell it so.
void PrepareWorkerStreams();
// In a worker: what standard input holds now, waiting for at least a byte; 0 at its end.
std::size_t ReadStandardInput(char* buffer, std::size_t size);

// The processors this program may run on, at least 1.
unsigned ProcessorCount();

class ChildProcesses {
 public:
  ChildProcesses();
  // Closes every child's input and waits a moment for it to end, then ends it.
  ~ChildProcesses();
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Starts program with the arguments (UTF-8; argv[0] is added); standard error is shared with
  // this program. Its id, or nullopt with the reason.
  std::optional<std::size_t> Start(const std::filesystem::path& program,
                                   const std::vector<std::string>& arguments, std::string* reason);
  // Queues bytes for the child's standard input; they are written by Flush, and then as the
  // child reads them.
  void Send(std::size_t child, std::string_view bytes);
  // Starts writing what is queued for every child, in one write a child where the pipe takes it.
  void Flush();
  // Ends the child at once; no event comes for it afterwards.
  void Stop(std::size_t child);
  // How a child that ended (its output closed) ended: "exit status 3", "signal 11 (SIGSEGV)".
  std::string EndOf(std::size_t child);

  // Waits until a child wrote output or ended, or the timeout passed, and hands over what came:
  // output bytes, or ended = true once its output is closed.
  using Handler = std::function<void(std::size_t child, std::string_view output, bool ended)>;
  void Wait(std::chrono::milliseconds timeout, const Handler& handle);

  struct Child;

 private:
  std::vector<std::unique_ptr<Child>> children_;
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace zda::dump
