// The analysis behind ZDA_GetHeadAnalyzedData, for a host that links the plug-in's code to
// explain why a file fails: the very code of the export, with the same table of formats.
#pragma once

#include <cstdint>

#include "error/failure.h"
#include "platform/platform.h"

namespace zda {

// The failure with its reason (success when the file analyses), and in *block a host block of
// *size bytes with the records written before the failure (all of them on success), or null.
// The last-error state is left as it was.
[[nodiscard]] Status DiagnoseFile(const char* filePath, HLOCAL* block,
                                  std::uint32_t* size) noexcept;

}  // namespace zda
