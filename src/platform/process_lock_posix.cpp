#include <pthread.h>

#include "platform/process_lock.h"

namespace zda::platform {
namespace {
// Statically initialised: ready before the first call, whatever thread makes it.
pthread_mutex_t processLock = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

void LockProcess() noexcept {
  (void)pthread_mutex_lock(&processLock);  // a default mutex fails only on misuse
}

void UnlockProcess() noexcept {
  (void)pthread_mutex_unlock(&processLock);
}

}  // namespace zda::platform
