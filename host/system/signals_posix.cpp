// Linux: signals end the program after its leftovers are removed.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include "signals.h"

namespace zda::dump {

// Leftovers on signals. The handler may call only async-signal-safe functions: the paths are kept
// in fixed buffers, and the signals are held back while a buffer changes.

namespace {

constexpr int WATCHED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

struct LeftoverPath {
  volatile std::sig_atomic_t set = 0;
  char path[PATH_MAX] = {};
};

// In the order of Leftover: each file goes before the folder that holds it.
LeftoverPath leftovers[static_cast<std::size_t>(Leftover::COUNT)];

extern "C" void RemoveLeftoversAndEnd(int signal) {
  for (std::size_t slot = 0; slot < std::size(leftovers); ++slot) {
    if (leftovers[slot].set == 0) continue;
    if (IsFolder(static_cast<Leftover>(slot))) {
      rmdir(leftovers[slot].path);
    } else {
      unlink(leftovers[slot].path);
    }
  }
  // The signal is held back while its handler runs: raised again with its default action, it
  // ends the program as soon as the handler returns.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Holds the watched signals back for the life of the object.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : WATCHED_SIGNALS) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void RemoveLeftoversOnSignals() {
  struct sigaction action = {};
  action.sa_handler = RemoveLeftoversAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : WATCHED_SIGNALS) sigaddset(&action.sa_mask, signal);
  for (const int signal : WATCHED_SIGNALS) {
    struct sigaction current = {};
    // A signal the program was started with ignored (nohup, a shell's background job) stays so.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void RemoveOnSignal(Leftover slot, const std::filesystem::path& path) {
  LeftoverPath& leftover = leftovers[static_cast<std::size_t>(slot)];
  const std::string& text = path.native();
  const HeldSignals held;
  leftover.set = 0;
  if (text.size() >= sizeof leftover.path) return;  // longer than any path the system takes
  std::memcpy(leftover.path, text.c_str(), text.size() + 1);
  leftover.set = 1;
}

void Forget(Leftover slot) {
  leftovers[static_cast<std::size_t>(slot)].set = 0;
}

}  // namespace zda::dump
