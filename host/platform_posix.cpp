// Linux: the plug-in is a shared object that exports the local-memory functions of its blocks;
// code page 932 is converted with iconv.
#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "library_check.h"
#include "platform.h"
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

}  // namespace zda::dump
