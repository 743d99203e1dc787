#include <windows.h>

#include "platform/process_lock.h"

namespace zda::platform {
namespace {
// Statically initialised, so the library's entry point has nothing to set up.
SRWLOCK processLock = SRWLOCK_INIT;
}  // namespace

void LockProcess() noexcept {
  AcquireSRWLockExclusive(&processLock);
}

void UnlockProcess() noexcept {
  ReleaseSRWLockExclusive(&processLock);
}

}  // namespace zda::platform
