/*
 * Measures the file by seeking to its end, then restores the caller's position; -1 means a seek
 * failed and the position may have moved.
 */
#include "analysis/analyze_file.h"

namespace zda {

std::int64_t MeasureFileSize(InputFile& file) noexcept {
  if (file.Seek(0, platform::SEEK_FROM_CURRENT) < 0) return -1;
  const std::int64_t saved = file.Tell();
  if (file.Seek(0, platform::SEEK_FROM_END) < 0) return -1;
  const std::int64_t size = file.Tell();
  if (file.Seek(saved, platform::SEEK_FROM_START) < 0) return -1;
  return size;
}

}  // namespace zda
