// The library's entry point: it only keeps the module handle. Detaching needs no work, since
// nothing outlives a call except the blocks already handed to the host.
#include "plugin/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) zda::moduleHandle = instance;
  return TRUE;
}
