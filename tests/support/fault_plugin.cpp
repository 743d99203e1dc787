// A stand-in plug-in for the tests of zda-dump --check: every call goes on to the real plug-in,
// which the environment variable ZDA_FAULT_REAL_PLUGIN names, except the analysis of a file whose
// name starts with "crash" (the process dies as of an access violation) or "hang" (the call never
// returns, and ZDA_FAULT_HANG_MARKERS may tell so). It is built for the tests only and never
// shipped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#define FAULT_EXPORT extern "C" __declspec(dllexport)
#define FAULT_CALL __stdcall
#else
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#define FAULT_EXPORT extern "C" __attribute__((visibility("default")))
#define FAULT_CALL
#endif

namespace {

void* RealExport(const char* name) {
  static void* library = nullptr;
  if (library == nullptr) {
    const char* path = std::getenv("ZDA_FAULT_REAL_PLUGIN");
    if (path == nullptr) std::abort();
#ifdef _WIN32
    library = reinterpret_cast<void*>(LoadLibraryA(path));
#else
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == nullptr) std::abort();
  }
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

template <typename Function>
Function Real(const char* name) {
  void* symbol = RealExport(name);
  if (symbol == nullptr) std::abort();
  return reinterpret_cast<Function>(symbol);
}

// The name after the last separator.
const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return name;
}

[[noreturn]] void Crash() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 0xC0000005u);  // as an access violation ends it
  for (;;) Sleep(1000);
#else
  raise(SIGSEGV);
  std::abort();
#endif
}

// With ZDA_FAULT_HANG_MARKERS naming a folder, a file there named by the process's id tells a
// test that the process is hanging, in the plug-in, from now on.
void MarkHang() {
  const char* folder = std::getenv("ZDA_FAULT_HANG_MARKERS");
  if (folder == nullptr) return;
#ifdef _WIN32
  const unsigned long id = GetCurrentProcessId();
#else
  const unsigned long id = static_cast<unsigned long>(getpid());
#endif
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%lu", folder, id);
  if (FILE* marker = std::fopen(path, "w")) std::fclose(marker);
}

[[noreturn]] void Hang() {
  MarkHang();
  for (;;) {
#ifdef _WIN32
    Sleep(1000);
#else
    sleep(1);
#endif
  }
}

}  // namespace

FAULT_EXPORT std::uint32_t FAULT_CALL ZDA_GetHeadAnalyzedData(const char* path, void** data,
                                                              void* callback, std::uint32_t value,
                                                              std::uint32_t kind, void** report) {
  if (path != nullptr && std::strncmp(BaseName(path), "crash", 5) == 0) Crash();
  if (path != nullptr && std::strncmp(BaseName(path), "hang", 4) == 0) Hang();
  using Function =
      std::uint32_t(FAULT_CALL*)(const char*, void**, void*, std::uint32_t, std::uint32_t, void**);
  return Real<Function>("ZDA_GetHeadAnalyzedData")(path, data, callback, value, kind, report);
}

FAULT_EXPORT void FAULT_CALL ZDA_GetLastErrMsg(char* message) {
  Real<void(FAULT_CALL*)(char*)>("ZDA_GetLastErrMsg")(message);
}

FAULT_EXPORT void FAULT_CALL ZDA_GetPluginInfo(void* info) {
  Real<void(FAULT_CALL*)(void*)>("ZDA_GetPluginInfo")(info);
}

FAULT_EXPORT std::uint32_t FAULT_CALL ZDA_IsSupported(const void* source, std::uint32_t isFile,
                                                      std::uint32_t size) {
  using Function = std::uint32_t(FAULT_CALL*)(const void*, std::uint32_t, std::uint32_t);
  return Real<Function>("ZDA_IsSupported")(source, isFile, size);
}

#ifndef _WIN32
// Whether this process is a worker of zda-dump --check.
bool IsCheckWorker() {
  char line[4096] = {};
  FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (file == nullptr) return false;
  const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  for (std::size_t at = 0; at < length; at += std::strlen(line + at) + 1) {
    if (std::strcmp(line + at, "--check-worker") == 0) return true;
  }
  return false;
}
#endif

// With ZDA_FAULT_WORKERS=die, a worker of --check dies as it starts, and zda-dump itself lives.
FAULT_EXPORT std::uint32_t FAULT_CALL ZDA_SetLanguage(std::uint32_t language) {
#ifndef _WIN32
  const char* workers = std::getenv("ZDA_FAULT_WORKERS");
  if (workers != nullptr && std::strcmp(workers, "die") == 0 && IsCheckWorker()) std::abort();
#endif
  return Real<std::uint32_t(FAULT_CALL*)(std::uint32_t)>("ZDA_SetLanguage")(language);
}

#ifndef _WIN32
// The blocks are the real plug-in's: its local-memory functions own them.
FAULT_EXPORT void* LocalLock(void* block) {
  return Real<void* (*)(void*)>("LocalLock")(block);
}
FAULT_EXPORT int LocalUnlock(void* block) {
  return Real<int (*)(void*)>("LocalUnlock")(block);
}
FAULT_EXPORT void* LocalFree(void* block) {
  return Real<void* (*)(void*)>("LocalFree")(block);
}
FAULT_EXPORT std::size_t LocalSize(void* block) {
  return Real<std::size_t (*)(void*)>("LocalSize")(block);
}
#endif
