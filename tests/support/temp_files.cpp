/*
 * Provides scratch directories that live as long as their TempDir object, and functions that
 * append integers, text and fill to a byte vector. The 32-bit writers are built from the 16-bit
 * ones, so byte order within a half is decided in one place.
 */
#include "support/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace zda::test {

TempDir::TempDir() {
  // The process id separates concurrent test processes and the counter separates directories
  // within one process.
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("zda-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // A process that ended without cleanup may have left this name behind, and process ids are
  // reused.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing, which would terminate the program
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string TempDir::WriteSparse(const std::string& name, std::uint64_t size) const {
  const std::string file = Write(name, {});
  const int handle = ::open(file.c_str(), O_WRONLY);
  if (handle >= 0) {
    [[maybe_unused]] const int truncated = ::ftruncate(handle, static_cast<off_t>(size));
    ::close(handle);
  }
  return file;
}

void PutU16LE(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first: 0x59A66A95 becomes 95 6A A6 59.
void PutU32LE(Bytes& out, std::uint32_t value) {
  PutU16LE(out, value & 0xFFFF);
  PutU16LE(out, value >> 16);
}

void PutU16BE(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32BE(Bytes& out, std::uint32_t value) {
  PutU16BE(out, value >> 16);
  PutU16BE(out, value & 0xFFFF);
}

void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

void PutFill(Bytes& out, std::size_t count, std::uint8_t value) {
  out.insert(out.end(), count, value);
}

}  // namespace zda::test
