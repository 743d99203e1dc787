#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "processes.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace zda::dump {

struct ChildProcesses::Child {
  pid_t pid = -1;
  int input = -1;       // the child's standard input, written here (non-blocking)
  int output = -1;      // the child's standard output, read here (non-blocking)
  std::string pending;  // bytes queued for its input
  bool ended = false;   // its output is closed
  int status = 0;       // from waitpid, once reaped
  bool reaped = false;
};

struct ChildProcesses::Shared {};

namespace {

void CloseQuietly(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

bool NonBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Writes what the pipe takes now. A child that is gone makes the write fail with EPIPE, and the
// SIGPIPE the kernel raises for it is taken here, blocked and consumed: only a reader of
// zda-dump's own output that goes away may end it by that signal.
ssize_t WriteWithoutSigpipe(int descriptor, const char* bytes, std::size_t size) {
  sigset_t pipe;
  sigset_t old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const ssize_t written = write(descriptor, bytes, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return written;
}

void Reap(ChildProcesses::Child& child, bool wait) {
  if (child.reaped || child.pid < 0) return;
  int status = 0;
  pid_t done = 0;
  do {
    done = waitpid(child.pid, &status, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == child.pid) {
    child.status = status;
    child.reaped = true;
  }
}

void FlushChild(ChildProcesses::Child& child) {
  while (!child.pending.empty() && child.input >= 0) {
    const ssize_t written =
        WriteWithoutSigpipe(child.input, child.pending.data(), child.pending.size());
    if (written > 0) {
      child.pending.erase(0, static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The child does not read any more: its end shows on its output.
    child.pending.clear();
    CloseQuietly(child.input);
  }
}

}  // namespace

std::filesystem::path SelfProgram(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  return std::filesystem::absolute(argv0, error);
}

void PrepareWorkerStreams() {
#ifdef __linux__
  // A worker stuck in an analysis must not outlive a parent that was killed.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

std::size_t ReadStandardInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

ChildProcesses::ChildProcesses() = default;

ChildProcesses::~ChildProcesses() {
  for (const auto& child : children_) CloseQuietly(child->input);
  // The children end once their input is closed, and their output closes as they end; a child
  // busy with a file is given a moment, then ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (const auto& child : children_) {
    char buffer[4096];
    while (child->output >= 0) {
      pollfd end{child->output, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&end, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t got = read(child->output, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) CloseQuietly(child->output);
    }
    if (child->pid >= 0 && !child->reaped) {
      if (child->output >= 0) kill(child->pid, SIGKILL);
      Reap(*child, true);
    }
    CloseQuietly(child->output);
  }
}

std::optional<std::size_t> ChildProcesses::Start(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 std::string* reason) {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    *reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    CloseQuietly(input[0]);
    CloseQuietly(input[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::vector<std::string> words = arguments;
  words.insert(words.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  auto child = std::make_unique<Child>();
  const int error =
      posix_spawn(&child->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  if (error != 0) {
    *reason = "cannot start " + program.string() + ": " + std::strerror(error);
    close(input[1]);
    close(output[0]);
    return std::nullopt;
  }
  child->input = input[1];
  child->output = output[0];
  (void)NonBlocking(child->input);
  (void)NonBlocking(child->output);
  children_.push_back(std::move(child));
  return children_.size() - 1;
}

void ChildProcesses::Send(std::size_t id, std::string_view bytes) {
  Child& child = *children_[id];
  if (child.input < 0) return;
  child.pending.append(bytes);
}

void ChildProcesses::Flush() {
  for (const auto& child : children_) {
    if (!child->ended) FlushChild(*child);
  }
}

void ChildProcesses::Stop(std::size_t id) {
  Child& child = *children_[id];
  if (child.pid >= 0 && !child.reaped) {
    kill(child.pid, SIGKILL);
    Reap(child, true);
  }
  CloseQuietly(child.input);
  CloseQuietly(child.output);
  child.pending.clear();
  child.ended = true;
}

std::string ChildProcesses::EndOf(std::size_t id) {
  Child& child = *children_[id];
  // Its output is closed: it is ending, or ended and closed it first. Given a moment, then ended.
  for (int tries = 0; tries < 1000 && !child.reaped; ++tries) {
    Reap(child, false);
    if (!child.reaped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!child.reaped) {
    kill(child.pid, SIGKILL);
    Reap(child, true);
    return "it closed its output and was ended";
  }
  if (WIFSIGNALED(child.status)) {
    const int signal = WTERMSIG(child.status);
    const char* name = sigabbrev_np(signal);
    return "signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "exit status " + std::to_string(WEXITSTATUS(child.status));
}

void ChildProcesses::Wait(std::chrono::milliseconds timeout, const Handler& handle) {
  std::vector<pollfd> polled;
  std::vector<std::size_t> owners;
  for (std::size_t id = 0; id < children_.size(); ++id) {
    Child& child = *children_[id];
    if (child.ended) continue;
    short events = POLLIN;
    if (!child.pending.empty() && child.input >= 0) events = static_cast<short>(events | POLLOUT);
    polled.push_back({child.output, events, 0});
    owners.push_back(id);
    // The input is polled through the output's entry: a child's two pipes are one child.
    if ((events & POLLOUT) != 0) {
      polled.push_back({child.input, POLLOUT, 0});
      owners.push_back(id);
    }
  }
  const int ready = poll(polled.data(), polled.size(), static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  char buffer[64 * 1024];
  for (std::size_t i = 0; i < polled.size(); ++i) {
    Child& child = *children_[owners[i]];
    if (polled[i].revents == 0 || child.ended) continue;
    if (polled[i].fd == child.input) {
      FlushChild(child);
      continue;
    }
    for (;;) {
      const ssize_t got = read(child.output, buffer, sizeof buffer);
      if (got > 0) {
        handle(owners[i], std::string_view(buffer, static_cast<std::size_t>(got)), false);
        if (child.ended) break;  // the handler stopped it
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      child.ended = true;
      CloseQuietly(child.input);
      CloseQuietly(child.output);
      handle(owners[i], {}, true);
      break;
    }
  }
}

}  // namespace zda::dump
