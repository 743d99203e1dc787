// One lock for the whole process. The plug-in keeps one analysis context, one byte-order table
// and one last-error state for the process, and a host may well call it from worker threads:
// the analysis entry point holds this lock for the length of a call, so that calls made at the
// same time run one after the other and each returns its own block.
#pragma once

namespace zda::platform {

void LockProcess() noexcept;
void UnlockProcess() noexcept;

class ProcessLockGuard {
 public:
  ProcessLockGuard() noexcept { LockProcess(); }
  ~ProcessLockGuard() { UnlockProcess(); }
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
};

}  // namespace zda::platform
