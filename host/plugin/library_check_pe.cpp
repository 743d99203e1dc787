// Windows: a PE DLL for this machine whose every section lies inside the file.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "library_check.h"

namespace zda::dump {

namespace {

#ifdef _WIN64
constexpr WORD MACHINE = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD MACHINE = IMAGE_FILE_MACHINE_I386;
#endif

bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  // Comparing with the remainder avoids a wrapping sum. A section without stored data, at offset 0
  // with size 0, passes.
  return offset <= fileSize && size <= fileSize - offset;
}

// Fills the record from an absolute offset. A failed read leaves the stream failed, so the caller
// must stop there, as CheckLibraryFile does.
template <typename Record>
bool ReadRecord(std::ifstream& in, std::uint64_t offset, Record* record) {
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(record), sizeof *record));
}

}  // namespace

bool CheckLibraryFile(const std::filesystem::path& file, std::string* reason) {
  std::error_code error;
  const std::uint64_t fileSize = std::filesystem::file_size(file, error);
  if (error) return true;  // the loader gives its own reason
  std::ifstream in(file, std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  // The order matters: e_lfanew is used only after the DOS magic matched, and a negative value is
  // refused before the cast would turn it into a huge offset.
  if (!ReadRecord(in, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
      !ReadRecord(in, static_cast<std::uint64_t>(dos.e_lfanew), &signature) ||
      signature != IMAGE_NT_SIGNATURE ||
      !ReadRecord(in, static_cast<std::uint64_t>(dos.e_lfanew) + sizeof signature, &header)) {
    *reason = "not a Windows DLL (" + std::to_string(fileSize) + " bytes)";
    return false;
  }
  if (header.Machine != MACHINE || (header.Characteristics & IMAGE_FILE_DLL) == 0) {
    *reason = "a Windows file that is not a DLL for this machine";
    return false;
  }
  // The optional header's size comes from the file, so the table is found without parsing that
  // header. With e_lfanew 128 and an optional header of 240 bytes, the table starts at 128 + 4 +
  // 20 + 240 = 392, and section 2 at 392 + 2 * 40 = 472.
  const std::uint64_t sections = static_cast<std::uint64_t>(dos.e_lfanew) + sizeof signature +
                                 sizeof header + header.SizeOfOptionalHeader;
  for (WORD i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section{};
    if (!ReadRecord(in, sections + i * sizeof section, &section)) {
      *reason = "the section table lies past the end of the file (cut short?)";
      return false;
    }
    if (!Inside(section.PointerToRawData, section.SizeOfRawData, fileSize)) {
      *reason = "section " + std::to_string(i) + " ends at byte " +
                std::to_string(std::uint64_t{section.PointerToRawData} + section.SizeOfRawData) +
                ", past the end of the file (" + std::to_string(fileSize) +
                " bytes): the file is cut short or damaged";
      return false;
    }
  }
  return true;
}

}  // namespace zda::dump
