// A failure as a value: the code the host reads back, the message table it belongs to, and the
// reason — which structure and field, at which offset, and the numbers that broke the rule. A
// step that fails returns it, its callers hand it up unchanged, and the analysis records its code
// in the last-error state once, where it ends. The reason never reaches the host through the
// exports; it is data for whoever explains a failure (zda-dump), worded by the plug-in's reason
// templates in English and Japanese.
#pragma once

#include <cstdint>

#include "error/last_error.h"

namespace zda {

// What was found, one kind of finding per template. The numbers each kind carries, and their
// names, are listed with the templates.
enum class ReasonId : std::uint8_t {
  NONE = 0,
  MISSING_ARGUMENT,           // the host passed no path, data handle or size place
  LEVEL_TOO_DEEP,             // values: the level given, the deepest accepted
  FILE_NOT_OPENED,            // not a readable regular file
  FILE_NOT_MEASURED,          // a seek that measures the file failed
  FILE_EMPTY,                 // 0 bytes
  FILE_TOO_LARGE,             // values: the file's size, the largest size accepted
  FORMAT_NOT_RECOGNISED,      // no Sun raster magic number, and no ".tga" name
  NO_MEMORY_FOR_STREAM,       // the analysed-data stream
  NO_MEMORY_FOR_BLOCK,        // size: the host block's bytes
  NO_MEMORY_FOR_ENTRY,        // values: the developer directory entry's index
  STREAM_REFUSED,             // structure: the item whose records the stream refused
  STREAM_REFUSED_FILE_NAME,   // the first record, the file name
  STREAM_REFUSED_LEVEL_MARK,  // structure: the group the mark closes
  STREAM_NOT_COPIED,          // the stream could not be read back whole into the host block
  READ_FAILED,                // structure, field, offset, size: the read that reported an error
  FIELD_CUT_SHORT,            // structure, field, offset, size; values: the bytes that arrived
  SEEK_FAILED,                // structure, field, offset: where the position was to go
  SEEK_BACK_FAILED,           // back to the first byte after the signature test
  LARGER_THAN_FILE,         // structure, offset, size: what is needed; values: where the file ends
  SHORTER_THAN_HEADER,      // size: the header's bytes; values: the file's size
  NEGATIVE_LENGTH,          // structure, field, offset; values: the stored value as signed
  RLE_ENDS_EARLY,           // offset: where the file ends; values: rows complete, rows needed
  RLE_PACKET_PAST_END,      // offset: the packet header; size: its data; values: file end
  DIRECTORY_PAST_LIMIT,     // offset, size: the tag count; values: the developer area's limit
  DIRECTORY_IN_IMAGE_DATA,  // offset: the directory; values: where the image data ends
  ENTRY_PAST_LIMIT,         // offset, size: the entry; values: the limit, the entry's index
  FIELD_PAST_LIMIT,         // offset, size: the field; values: the limit, the entry's index
  PAST_FOOTER,              // structure, offset, size; values: the footer's offset
  TABLE_ENDS_BEFORE_START,  // structure, offset; values: where the next structure starts
  POSITION_PAST_FOOTER,     // offset: the position after the tables; values: the footer's offset
  COUNT
};

inline constexpr int REASON_VALUES = 2;

struct Reason {
  ReasonId id = ReasonId::NONE;
  // Item names as the block writes them (the tree shows the same words), or null.
  const char* structure = nullptr;
  const char* field = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::int64_t values[REASON_VALUES] = {};
};

struct Failure {
  MessageTable table = MessageTable::PLUGIN;
  std::int32_t code = PLUGIN_OK;
  Reason reason;
};

[[nodiscard]] constexpr Failure PluginFailure(std::int32_t code, const Reason& reason) noexcept {
  return Failure{MessageTable::PLUGIN, code, reason};
}

[[nodiscard]] constexpr Failure StreamFailure(std::int32_t code, const Reason& reason) noexcept {
  return Failure{MessageTable::STREAM, code, reason};
}

// Success, or the failure that ended a step.
class [[nodiscard]] Status {
 public:
  constexpr Status() noexcept = default;
  constexpr Status(const Failure& failure) noexcept : failure_(failure), failed_(true) {}

  [[nodiscard]] constexpr bool ok() const noexcept { return !failed_; }
  [[nodiscard]] constexpr const Failure& failure() const noexcept { return failure_; }

 private:
  Failure failure_{};
  bool failed_ = false;
};

// A step's value, or the failure that ended it.
template <class T>
class [[nodiscard]] Result {
 public:
  constexpr Result(const T& value) noexcept : value_(value) {}
  constexpr Result(const Failure& failure) noexcept : failure_(failure), failed_(true) {}

  [[nodiscard]] constexpr bool ok() const noexcept { return !failed_; }
  [[nodiscard]] constexpr const T& value() const noexcept { return value_; }
  [[nodiscard]] constexpr const Failure& failure() const noexcept { return failure_; }

 private:
  T value_{};
  Failure failure_{};
  bool failed_ = false;
};

}  // namespace zda
