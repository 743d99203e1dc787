/*
 * Decodes fixed-width fields from a file into integers and doubles, in either byte order.
 * Little-endian readers fetch the whole width in one read, while the 16-, 32- and 64-bit
 * big-endian ones go byte by byte; integers are filled through SetByteAt, so bytes the file did
 * not deliver keep their old value in the destination. SetByteOrder replaces the shared table, so
 * it must run before reads made through that table; direct calls to a named reader are unaffected.
 */
#include "stream/readers.h"

#include <bit>

namespace zda {
namespace {

// Replaces one byte and keeps the others: index 1 of 0x1234 with 0xAB clears 0x12 and gives
// 0xAB34. The index counts from the least significant byte and must be below sizeof(U).
template <class U>
void SetByteAt(U* value, int index, std::uint8_t byte) noexcept {
  const int shift = 8 * index;
  *value =
      static_cast<U>((*value & ~(static_cast<U>(0xFF) << shift)) | static_cast<U>(byte) << shift);
}

// One read of the whole width; byte i of the file lands in byte i of the value, least
// significant first, as far as the read delivered.
template <class U>
int ReadLittleEndian(InputFile& file, U* destination) noexcept {
  std::uint8_t bytes[sizeof(U)];
  const int result = file.Read(bytes, sizeof(U));
  // A result of 0 or -1 skips the loop, leaving the destination untouched.
  for (int i = 0; i < result; ++i) SetByteAt(destination, i, bytes[i]);
  return result;
}

// One read per byte, most significant first, so that a file that ends early still reports the
// bytes it delivered.
template <class U>
int ReadBigEndian(InputFile& file, U* destination) noexcept {
  constexpr int width = sizeof(U);
  for (int i = 0; i < width; ++i) {
    std::uint8_t byte = 0;
    const int result = file.Read(&byte, 1);
    if (result < 0) return -1;
    // Here i equals the bytes already stored: a 32-bit field cut after three bytes returns 3, with
    // its top three bytes set.
    if (result == 0) return i;
    SetByteAt(destination, width - 1 - i, byte);
  }
  return width;
}

constexpr ByteOrderReaders LITTLE_ENDIAN_READERS = {ReadU16LE, ReadU24LE, ReadU32LE, ReadU64LE,
                                                    ReadF64LE};
constexpr ByteOrderReaders BIG_ENDIAN_READERS = {ReadU16BE, ReadU24BE, ReadU32BE, ReadU64BE,
                                                 ReadF64BE};

}  // namespace

ByteOrderReaders byteOrderReaders = LITTLE_ENDIAN_READERS;

void SetByteOrder(ByteOrder order) noexcept {
  byteOrderReaders = order == ByteOrder::BIG ? BIG_ENDIAN_READERS : LITTLE_ENDIAN_READERS;
}

int ReadBytes(InputFile& file, int count, void* destination) noexcept {
  // Checked before the cast, which would turn -1 into a huge unsigned count.
  if (count < 0) return -1;
  return file.Read(destination, static_cast<unsigned>(count));
}

int ReadU16LE(InputFile& file, std::uint16_t* destination) noexcept {
  return ReadLittleEndian(file, destination);
}

int ReadU16BE(InputFile& file, std::uint16_t* destination) noexcept {
  std::uint8_t byte = 0;
  const int first = file.Read(&byte, 1);
  if (first != 1) return first;
  SetByteAt(destination, 1, byte);
  const int second = file.Read(&byte, 1);
  if (second < 0) return -1;
  if (second == 1) SetByteAt(destination, 0, byte);
  // The second read adds 0 or 1 to the byte already stored, so the result is 1 or 2.
  return second + 1;
}

int ReadU24LE(InputFile& file, std::uint8_t* destination) noexcept {
  return file.Read(destination, 3);
}

int ReadU24BE(InputFile& file, std::uint8_t* destination) noexcept {
  const int result = file.Read(destination, 3);
  // The bytes 11 22 33 become 33 22 11; the middle one stays in place.
  const std::uint8_t first = destination[0];
  destination[0] = destination[2];
  destination[2] = first;
  return result;
}

int ReadU32LE(InputFile& file, std::uint32_t* destination) noexcept {
  return ReadLittleEndian(file, destination);
}

int ReadU32BE(InputFile& file, std::uint32_t* destination) noexcept {
  return ReadBigEndian(file, destination);
}

int ReadU64LE(InputFile& file, std::uint64_t* destination) noexcept {
  return ReadLittleEndian(file, destination);
}

int ReadU64BE(InputFile& file, std::uint64_t* destination) noexcept {
  return ReadBigEndian(file, destination);
}

int ReadF64LE(InputFile& file, double* destination) noexcept {
  std::uint64_t bits = 0;
  const int result = ReadLittleEndian(file, &bits);
  // The cast keeps the bit pattern, where a plain conversion would turn the integer's value into a
  // double.
  if (result == 8) *destination = std::bit_cast<double>(bits);
  return result;
}

int ReadF64BE(InputFile& file, double* destination) noexcept {
  std::uint64_t bits = 0;
  const int result = ReadBigEndian(file, &bits);
  if (result == 8) *destination = std::bit_cast<double>(bits);
  return result;
}

}  // namespace zda
