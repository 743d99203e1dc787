// Files the benchmarks run on, built in memory with the test builders, so that the in-process
// benchmarks and the whole-process ones (through make_bench_files) measure the same bytes.
#pragma once

#include <cstdint>

#include "support/temp_files.h"

namespace zda::bench {

// A 2 x 1 grey image, a 16-byte developer field, a developer directory of entries that all point
// at that field, and a footer. 65535 entries give a 655 KB file whose block holds nine megabytes.
test::Bytes DeveloperDirectoryTga(std::uint32_t entries);

}  // namespace zda::bench
