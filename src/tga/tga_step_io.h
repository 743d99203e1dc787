// The file work every TGA step repeats: checking its arguments, seeking, and reading one
// fixed-width field and writing its item. A field must arrive whole: a read error records code
// 3, a file that ends inside the field records the step's own short-read code. A field's item
// carries the field's own position, the position after the read minus the field's width.
#pragma once

#include <cstdint>

#include "stream/input_file.h"
#include "stream/sf_stream.h"
#include "tga/tga_layout.h"

namespace zda {

// True when a step of the image part has its file, remaining count and header; otherwise
// records code 1.
[[nodiscard]] bool HasStepArguments(const InputFile* file, const std::uint32_t* remaining,
                                    const TgaHeader* header) noexcept;

// Moves to offset from the start of the file; false with code 5 when the seek fails.
[[nodiscard]] bool SeekAbsolute(InputFile& file, std::int64_t offset) noexcept;

// True when result (a reader's count) is the whole width; otherwise records code 3 for a read
// error or shortReadCode for a short read and returns false.
[[nodiscard]] bool FieldArrived(int result, int width, int shortReadCode) noexcept;

// The position where a field of width bytes started, given that it has just been read.
[[nodiscard]] std::uint32_t FieldOffset(const InputFile& file, int width) noexcept;

// Reads the fixed-width fields of one step in file order and writes each as its item at level 14
// as soon as it has arrived whole (multi-byte fields through the byteOrderReaders table). The
// step's short-read code goes with the cursor. Every call answers true on success and false on
// failure, the reason recorded by the cursor or by the stream.
class FieldCursor {
 public:
  FieldCursor(SFStream& stream, InputFile& file, int shortReadCode) noexcept
      : stream_(stream), file_(file), shortReadCode_(shortReadCode) {}

  // Value kind 0.
  [[nodiscard]] bool Byte(const char* name, std::uint8_t* value) noexcept;
  // Value kind VALUE_KIND_INTEGER or VALUE_KIND_WORD.
  [[nodiscard]] bool Word(const char* name, int kind, std::uint16_t* value) noexcept;
  // A word whose stored values of 32768 and more are negative.
  [[nodiscard]] bool SignedWord(const char* name, int kind, std::int16_t* value) noexcept;
  // Value kind 0.
  [[nodiscard]] bool Long(const char* name, std::uint32_t* value) noexcept;
  // count 16-bit numbers in file order, without items: their item is a text made from them.
  [[nodiscard]] bool Numbers(std::uint16_t* numbers, int count) noexcept;

 private:
  SFStream& stream_;
  InputFile& file_;
  int shortReadCode_;
};

}  // namespace zda
