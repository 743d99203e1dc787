// Readers of fixed-width fields at the current file position.
//
// Success convention of the family: each returns its width on success, fewer (down to 0) when
// the file ends first, and -1 on a read error; they record no code. Callers compare the result
// with the width. Multi-byte fields are read through the process-wide ByteOrderReaders table,
// switched as a whole by SetByteOrder; values are composed from bytes with shifts, so the host's
// own byte order never matters.
#pragma once

#include <cstdint>

#include "stream/input_file.h"

namespace zda {

[[nodiscard]] int ReadBytes(InputFile& file, int count, void* destination) noexcept;
// Inline, like the buffered read it stands on: the run-length scan reads one per packet.
[[nodiscard]] inline int ReadU8(InputFile& file, std::uint8_t* destination) noexcept {
  return file.Read(destination, 1);
}

[[nodiscard]] int ReadU16LE(InputFile& file, std::uint16_t* destination) noexcept;
[[nodiscard]] int ReadU16BE(InputFile& file, std::uint16_t* destination) noexcept;
// Three bytes as stored (LE) or with the first and third exchanged (BE).
[[nodiscard]] int ReadU24LE(InputFile& file, std::uint8_t* destination) noexcept;
[[nodiscard]] int ReadU24BE(InputFile& file, std::uint8_t* destination) noexcept;
[[nodiscard]] int ReadU32LE(InputFile& file, std::uint32_t* destination) noexcept;
[[nodiscard]] int ReadU32BE(InputFile& file, std::uint32_t* destination) noexcept;
[[nodiscard]] int ReadU64LE(InputFile& file, std::uint64_t* destination) noexcept;
[[nodiscard]] int ReadU64BE(InputFile& file, std::uint64_t* destination) noexcept;
// The destination is written only when all 8 bytes arrived.
[[nodiscard]] int ReadF64LE(InputFile& file, double* destination) noexcept;
[[nodiscard]] int ReadF64BE(InputFile& file, double* destination) noexcept;

struct ByteOrderReaders {
  int (*ReadU16)(InputFile&, std::uint16_t*) noexcept;
  int (*ReadU24)(InputFile&, std::uint8_t*) noexcept;
  int (*ReadU32)(InputFile&, std::uint32_t*) noexcept;
  int (*ReadU64)(InputFile&, std::uint64_t*) noexcept;
  int (*ReadF64)(InputFile&, double*) noexcept;
};

// The table in force; little-endian until the first SetByteOrder.
extern ByteOrderReaders byteOrderReaders;

enum class ByteOrder { LITTLE, BIG };

void SetByteOrder(ByteOrder order) noexcept;

}  // namespace zda
