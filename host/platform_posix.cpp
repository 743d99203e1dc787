// Linux: the plug-in is a shared object that exports the local-memory functions of its blocks;
// code page 932 is converted with iconv; files are replaced by rename, and signals end the program
// after its leftovers are removed.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "library_check.h"
#include "output_file.h"
#include "platform.h"
#include "signal_cleanup.h"
#include "text_encoding.h"

namespace zda::dump {

namespace {

template <typename Function>
Function AsFunction(void* symbol) {
  return reinterpret_cast<Function>(symbol);
}

// One converter for the whole run; reset before each use.
iconv_t Cp932Converter() {
  static const iconv_t converter = iconv_open("UTF-8", "CP932");
  return converter;
}

}  // namespace

bool Cp932ToUtf8(std::string_view bytes, std::string* out) {
  out->clear();
  const iconv_t converter = Cp932Converter();
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char buffer[512];
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &next, &room);
    out->append(buffer, static_cast<std::size_t>(next - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

std::string PathToUtf8(std::string_view path) {
  return ValidUtf8(path);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path ArgumentPath(const std::string& argument) {
  return std::filesystem::path(argument);
}

std::string PluginFileName(const std::string& argument) {
  return argument;
}

std::string PathArgument(const std::filesystem::path& path) {
  return path.string();
}

std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files) {
  return files;
}

void RemoveFileQuietly(const std::filesystem::path& path) {
  unlink(path.c_str());
}

std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
  return std::filesystem::absolute(argv0, error).parent_path();
}

bool StdoutIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

void PrepareConsole(bool /*colour*/) {}

void SetStdoutBinary() {}

bool SystemPrefersJapanese() {
  return false;
}

void* OpenLibrary(const std::filesystem::path& file, std::string* reason) {
  if (!CheckLibraryFile(file, reason)) return nullptr;
  // A name without a slash would send dlopen searching the library path instead of this file.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  void* library = dlopen((error ? file : absolute).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    *reason = why != nullptr ? why : "unknown reason";
  }
  return library;
}

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

void* FindExport(void* library, const char* name) {
  return dlsym(library, name);
}

bool FindLocalMemory(void* library, LocalMemory* out, std::string* missing) {
  out->lock = AsFunction<LocalLockFn>(dlsym(library, "LocalLock"));
  out->unlock = AsFunction<LocalUnlockFn>(dlsym(library, "LocalUnlock"));
  out->free = AsFunction<LocalFreeFn>(dlsym(library, "LocalFree"));
  out->size = AsFunction<LocalSizeFn>(dlsym(library, "LocalSize"));
  if (out->lock == nullptr)
    *missing = "LocalLock";
  else if (out->unlock == nullptr)
    *missing = "LocalUnlock";
  else if (out->free == nullptr)
    *missing = "LocalFree";
  else if (out->size == nullptr)
    *missing = "LocalSize";
  else
    return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The file of -o.

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentifyStandardInput() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

bool IsNewOrRegularFile(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path* created,
                            std::string* reason) {
  // A file this user may not write stays as it is, as it would for a write in place.
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = (folder / ".zda-dump-XXXXXX").string();
  const int handle = mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0) {
    *reason = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // mkostemp makes the file private; the new content keeps the old file's owner and permissions,
  // or takes those any new file would get.
  struct stat status;
  mode_t mode = 0;
  if (stat(target.c_str(), &status) == 0) {
    // Only root may give a file away: otherwise the new content is this user's own.
    [[maybe_unused]] const int given = fchown(handle, status.st_uid, status.st_gid);
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::FILE* file = fchmod(handle, mode) == 0 ? fdopen(handle, "wb") : nullptr;
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(handle);
    unlink(name.c_str());
    return nullptr;
  }
  *created = name;
  return file;
}

std::FILE* OpenForWriting(const std::filesystem::path& target, std::string* reason) {
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (file == nullptr) *reason = std::strerror(errno);
  return file;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string* reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *reason = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
  return false;
}

// ---------------------------------------------------------------------------------------------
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
