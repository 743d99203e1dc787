// Fuzz builds read the analysed file from memory instead of from disk (crt_file_memory.cpp takes
// the place of the C runtime's file calls there): a fuzz target names the bytes of one input
// under a path, and the plug-in's file calls then open, read, seek and close those bytes as they
// would a file of that name and size. Every other path fails to open, as a missing file does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zda::platform {

// Serves bytes under path until the next call or StopServingFromMemory. Both are kept by
// address, not copied: they must outlive every analysis that opens the path.
void ServeFromMemory(const char* path, const std::uint8_t* bytes, std::size_t size) noexcept;
void StopServingFromMemory() noexcept;

}  // namespace zda::platform
