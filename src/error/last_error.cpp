/*
 * Holds one shared record that each RecordLastError call overwrites whole and CurrentLastError
 * lends by reference.
 */
#include "error/last_error.h"

namespace zda {
namespace {
LastError lastError;
}

void RecordLastError(MessageTable table, std::int32_t code) noexcept {
  lastError.code = code;
  lastError.table = table;
}

const LastError& CurrentLastError() noexcept {
  return lastError;
}

}  // namespace zda
