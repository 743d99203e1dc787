// The C runtime's file calls over a file held in memory, for fuzz builds only: the shipped plug-in
// and the tests keep crt_file_posix.cpp and crt_file_windows.cpp. The answers follow the POSIX
// layer call for call (the same counts, end-of-file, seek failures and injected faults), so that
// an analysis cannot tell the two apart; a test analyses the sample files through both.
#include <cstring>

#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "platform/memory_files.h"

namespace zda::platform {
namespace {

struct ServedFile {
  const char* path = nullptr;
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
};

// An analysis opens its file once; a few slots leave room for a caller that opens it twice.
constexpr int OPEN_SLOTS = 4;
// Handles look like descriptors past the standard three, so that none is 0.
constexpr int FIRST_HANDLE = 3;

ServedFile served;
std::int64_t positions[OPEN_SLOTS];
bool slotOpen[OPEN_SLOTS];

int SlotOf(int handle) noexcept {
  const int slot = handle - FIRST_HANDLE;
  return slot >= 0 && slot < OPEN_SLOTS && slotOpen[slot] ? slot : -1;
}

}  // namespace

void ServeFromMemory(const char* path, const std::uint8_t* bytes, std::size_t size) noexcept {
  served.path = path;
  served.bytes = bytes;
  served.size = static_cast<std::int64_t>(size);
}

void StopServingFromMemory() noexcept {
  served = ServedFile{};
}

int OpenForReading(const char* path) noexcept {
  if (path == nullptr || served.path == nullptr || std::strcmp(path, served.path) != 0) return -1;
  for (int slot = 0; slot < OPEN_SLOTS; ++slot) {
    if (slotOpen[slot]) continue;
    slotOpen[slot] = true;
    positions[slot] = 0;
    seam::FileOpened();
    return FIRST_HANDLE + slot;
  }
  return -1;  // as when the process runs out of descriptors
}

int ReadHandle(int handle, void* buffer, unsigned count) noexcept {
  const int slot = SlotOf(handle);
  const auto where = [slot] { return slot < 0 ? std::int64_t{-1} : positions[slot]; };
  if (seam::RefuseRead(where, count) || slot < 0) return -1;
  const std::int64_t position = positions[slot];
  if (position >= served.size) return 0;
  const std::int64_t left = served.size - position;
  const std::int64_t wanted = static_cast<std::int64_t>(count);
  const std::int64_t taken = wanted < left ? wanted : left;
  std::memcpy(buffer, served.bytes + position, static_cast<std::size_t>(taken));
  positions[slot] = position + taken;
  return static_cast<int>(taken);
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int origin) noexcept {
  const int slot = SlotOf(handle);
  if (slot < 0) return -1;
  const std::int64_t base = origin == SEEK_FROM_END       ? served.size
                            : origin == SEEK_FROM_CURRENT ? positions[slot]
                                                          : 0;
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  positions[slot] = target;
  return target;
}

std::int64_t TellHandle(int handle) noexcept {
  return SeekHandle(handle, 0, SEEK_FROM_CURRENT);
}

void CloseFile(int handle) noexcept {
  const int slot = SlotOf(handle);
  if (slot < 0) return;
  slotOpen[slot] = false;
  seam::FileClosed();
}

}  // namespace zda::platform
