// Linux: an ELF shared object of this machine's class, byte order and architecture.
#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <type_traits>
#include <vector>

#include "library_check.h"

namespace zda::dump {

namespace {

// The host's own pointer size picks the header layouts at compile time, so a 64-bit build reads
// Elf64 records and turns a 32-bit file away by its class byte.
constexpr bool WIDE = sizeof(void*) == 8;
using Header = std::conditional_t<WIDE, Elf64_Ehdr, Elf32_Ehdr>;
using Segment = std::conditional_t<WIDE, Elf64_Phdr, Elf32_Phdr>;
constexpr unsigned char CLASS = WIDE ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char DATA_ENCODING =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr int MACHINE = EM_X86_64;
#elif defined(__i386__)
constexpr int MACHINE = EM_386;
#elif defined(__aarch64__)
constexpr int MACHINE = EM_AARCH64;
#elif defined(__arm__)
constexpr int MACHINE = EM_ARM;
#else
// A negative value switches off the e_machine comparison in CheckHeader; class and byte order are
// still compared.
constexpr int MACHINE = -1;  // not checked
#endif

// offset + size lies inside a file of fileSize bytes, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  // The subtraction runs only once offset <= fileSize holds, so it cannot wrap. With a file of 100
  // bytes, offset 90 and size 20 fail because 20 > 10, while offset 100 with size 0 passes.
  return offset <= fileSize && size <= fileSize - offset;
}

std::vector<char> ReadAt(std::ifstream& in, std::uint64_t offset, std::uint64_t size) {
  std::vector<char> bytes(static_cast<std::size_t>(size));
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A short read sets the stream's fail state, so a partly filled buffer comes back empty. An
  // empty result means failure only when size is not 0, which CheckHeader ensures for the table by
  // refusing e_phnum 0.
  if (!in) bytes.clear();
  return bytes;
}

// The identification bytes lie at the same place in both ELF classes, so they are compared first;
// e_phnum and e_phentsize are meaningful only once class and byte order match.
bool CheckHeader(const Header& header, std::string* reason) {
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    *reason = "not an ELF file";
  } else if (header.e_ident[EI_CLASS] != CLASS || header.e_ident[EI_DATA] != DATA_ENCODING ||
             (MACHINE >= 0 && header.e_machine != MACHINE)) {
    *reason = "an ELF file for another machine";
  } else if (header.e_type != ET_DYN) {
    *reason = "an ELF file that is not a shared object";
  } else if (header.e_phnum == 0 || header.e_phentsize != sizeof(Segment)) {
    *reason = "an ELF file without a usable program header table";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool CheckLibraryFile(const std::filesystem::path& file, std::string* reason) {
  std::error_code error;
  const std::uint64_t fileSize = std::filesystem::file_size(file, error);
  if (error) {
    *reason = error.message();
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  Header header{};
  if (fileSize < sizeof header || !in.read(reinterpret_cast<char*>(&header), sizeof header)) {
    *reason = "not an ELF file (" + std::to_string(fileSize) + " bytes)";
    return false;
  }
  if (!CheckHeader(header, reason)) return false;
  // Checked against the file size before ReadAt allocates, so a damaged header cannot ask for a
  // buffer larger than the file.
  const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Segment);
  if (!Inside(header.e_phoff, tableSize, fileSize)) {
    *reason = "the program header table lies past the end of the file (cut short?)";
    return false;
  }
  const std::vector<char> table = ReadAt(in, header.e_phoff, tableSize);
  if (table.empty()) {
    *reason = "the program header table cannot be read";
    return false;
  }
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Segment segment{};
    // Copied out because the char buffer promises no alignment for Segment. Stepping by sizeof
    // segment is right because CheckHeader demanded that same entry size.
    std::memcpy(&segment, table.data() + i * sizeof segment, sizeof segment);
    // p_filesz counts the bytes stored in the file; p_memsz may be larger, since zero-filled data
    // takes no file space.
    if (!Inside(segment.p_offset, segment.p_filesz, fileSize)) {
      *reason = "segment " + std::to_string(i) + " ends at byte " +
                std::to_string(std::uint64_t{segment.p_offset} + segment.p_filesz) +
                ", past the end of the file (" + std::to_string(fileSize) +
                " bytes): the file is cut short or damaged";
      return false;
    }
  }
  return true;
}

}  // namespace zda::dump
