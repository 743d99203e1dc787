// The memory-mode probe on a buffer of exactly the input's size: any read outside it is caught
// by AddressSanitizer, and the answer must be 0, 1 or 2.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugin/exports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy in its own allocation, so that the sanitizer knows where the buffer ends.
  auto buffer = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(buffer.get(), data, size);
  const DWORD answer =
      ZDA_IsSupported(reinterpret_cast<LPCSTR>(buffer.get()), 0, static_cast<std::int32_t>(size));
  if (answer > 2) std::abort();
  return 0;
}
