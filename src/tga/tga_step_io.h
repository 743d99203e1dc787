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

// EmitItem8, EmitItem16, EmitItem16K3, EmitItem32 or EmitItem32K3.
using FieldItemWriter = int (*)(SFStream&, const char*, int, std::uint32_t, std::uint32_t) noexcept;

// True when result (a reader's count) is the whole width; otherwise records code 3 for a read
// error or shortReadCode for a short read and returns false.
[[nodiscard]] bool FieldArrived(int result, int width, int shortReadCode) noexcept;

// The position where a field of width bytes started, given that it has just been read.
[[nodiscard]] std::uint32_t FieldOffset(const InputFile& file, int width) noexcept;

// Read through ReadU8 or the ReadU16 / ReadU32 slots, then write the item at level 14 with
// writer. False on failure (the reason recorded, by this call or by the stream).
[[nodiscard]] bool ReadByteItem(SFStream& stream, InputFile& file, const char* name,
                                FieldItemWriter writer, int shortReadCode,
                                std::uint8_t* value) noexcept;
[[nodiscard]] bool ReadWordItem(SFStream& stream, InputFile& file, const char* name,
                                FieldItemWriter writer, int shortReadCode,
                                std::uint16_t* value) noexcept;
[[nodiscard]] bool ReadLongItem(SFStream& stream, InputFile& file, const char* name,
                                FieldItemWriter writer, int shortReadCode,
                                std::uint32_t* value) noexcept;

}  // namespace zda
