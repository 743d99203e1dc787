/*
 * Creates paths whose opening or reading may block or behave unlike a regular file, and runs a
 * callback in a forked child under a deadline. A blocked callback then costs the caller a killed
 * child, not a hang.
 */
#include "support/special_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace zda::test {

std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir) {
  const std::string fifo = (dir.Path() / "fifo.tga").string();
  if (::mkfifo(fifo.c_str(), 0600) != 0) return {};
  const std::filesystem::path device = dir.Path() / "device.tga";
  std::error_code error;
  std::filesystem::create_symlink("/dev/null", device, error);
  if (error) return {};
  return {{"FIFO", fifo}, {"character device", device.string()}};
}

std::optional<int> RunInChildWithin(const std::function<int()>& body, int seconds) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  // Only the low eight bits survive, so 256 arrives as 0 and -1 as 255. _exit keeps the child from
  // running the parent's exit handlers.
  if (child == 0) ::_exit(body() & 0xFF);
  // Polled rather than waited for, so that a child stuck in a system call is noticed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  // With WNOHANG, 0 means the child is still running.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace zda::test
