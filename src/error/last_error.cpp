#include "error/last_error.h"

namespace zda {
namespace {
LastError lastError;
}

void SetPluginError(std::int32_t code) noexcept {
  lastError.code = code;
  lastError.table = MessageTable::PLUGIN;
}

void SetStreamError(std::int32_t code) noexcept {
  lastError.code = code;
  lastError.table = MessageTable::STREAM;
}

const LastError& CurrentLastError() noexcept {
  return lastError;
}

void ResetLastError() noexcept {
  lastError = LastError{};
}

}  // namespace zda
