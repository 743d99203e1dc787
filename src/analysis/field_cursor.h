// The file work every step of an analyser repeats: reading fixed-width fields in file order and
// writing each as its item at level 14, writing group items and texts, moving to a structure and
// skipping past a region. A field must arrive whole: a read error fails with code 3, a file that
// ends inside the field with the structure's own short-read code. A field's item carries the
// field's own position.
//
// Each call answers true on success. The first failure is kept, with its reason, and every later
// call answers false at once, so a step writes its calls one after another, joined with &&, and
// returns status() at the end.
#pragma once

#include <cstdint>

#include "analysis/analyzer_context.h"
#include "error/failure.h"
#include "stream/input_file.h"

namespace zda {

// An item at level 14 for count bytes from the current position, then the position moves past
// them. A count of 0 writes nothing and succeeds; a failed move fails with code 5.
[[nodiscard]] Status SkipRegion(AnalyzerContext& context, InputFile& file, const char* name,
                                std::uint32_t count) noexcept;

// A record writer's answer as a status: the stream's own code when it refused the item.
[[nodiscard]] Status Written(const SFStream& stream, int emitted, const char* item) noexcept;

class FieldCursor {
 public:
  // structure names the group the fields belong to in a failure's reason (null when the fields
  // stand alone); shortReadCode is the code of a field that the file cuts short.
  FieldCursor(AnalyzerContext& context, InputFile& file, std::int32_t shortReadCode,
              const char* structure) noexcept
      : stream_(*context.stream),
        context_(context),
        file_(file),
        shortReadCode_(shortReadCode),
        structure_(structure) {}

  // Value kind 0.
  [[nodiscard]] bool Byte(const char* name, std::uint8_t* value) noexcept;
  // Value kind VALUE_KIND_INTEGER or VALUE_KIND_WORD.
  [[nodiscard]] bool Word(const char* name, int kind, std::uint16_t* value) noexcept;
  // A word whose stored values of 32768 and more are negative.
  [[nodiscard]] bool SignedWord(const char* name, int kind, std::int16_t* value) noexcept;
  // A 32-bit field with its item: value kind 0, or VALUE_KIND_WORD.
  [[nodiscard]] bool Long(const char* name, std::uint32_t* value, int kind = 0) noexcept;
  // The same fields without their items, for a step that writes its items itself.
  [[nodiscard]] bool ReadWord(const char* name, std::uint16_t* value) noexcept;
  [[nodiscard]] bool ReadLong(const char* name, std::uint32_t* value) noexcept;
  [[nodiscard]] bool ReadByte(const char* name, std::uint8_t* value) noexcept;
  // count bytes as stored, in one read.
  [[nodiscard]] bool ReadBytes(const char* name, void* bytes, std::uint32_t count) noexcept;
  // count 16-bit numbers in file order, without items: their item is a text made from them.
  [[nodiscard]] bool Numbers(const char* name, std::uint16_t* numbers, int count) noexcept;

  // A record writer's answer (item names the item in the reason).
  [[nodiscard]] bool Written(int emitted, const char* item) noexcept;
  // A group item at the current position with no value; its fields follow it.
  [[nodiscard]] bool Group(const char* name, int level, std::uint32_t size) noexcept;
  // Moves to offset from the start of the file, to read what name names there.
  [[nodiscard]] bool SeekTo(std::int64_t offset, const char* name) noexcept;
  [[nodiscard]] bool Region(const char* name, std::uint32_t count) noexcept;
  // Keeps a status found elsewhere; its answer.
  [[nodiscard]] bool Keep(const Status& status) noexcept;
  // Keeps the failure; false.
  bool Fail(const Failure& failure) noexcept;

  [[nodiscard]] const Status& status() const noexcept { return status_; }
  [[nodiscard]] bool ok() const noexcept { return status_.ok(); }
  [[nodiscard]] SFStream& stream() noexcept { return stream_; }
  [[nodiscard]] InputFile& file() noexcept { return file_; }
  [[nodiscard]] AnalyzerContext& context() noexcept { return context_; }
  // The position where a field of width bytes started, given that it has just been read.
  [[nodiscard]] std::uint32_t FieldOffset(std::uint32_t width) const noexcept {
    return static_cast<std::uint32_t>(file_.Tell() - width);
  }

 private:
  // Whether a reader's count is the whole width; a failure with the field's reason otherwise.
  [[nodiscard]] bool Arrived(int result, std::uint32_t width, std::int64_t at,
                             const char* name) noexcept;

  SFStream& stream_;
  AnalyzerContext& context_;
  InputFile& file_;
  std::int32_t shortReadCode_;
  const char* structure_;
  Status status_;
};

}  // namespace zda
