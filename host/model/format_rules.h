// What the rules of one format share with the rules of every format: the facts a walk of the block
// gathers, the findings they make and the words they use. Each format's rules live in a file of
// their own (rules_tga.cpp, rules_sun_raster.cpp) and take part through one row of the table of
// FormatRuleModules; rules.cpp walks the block, runs the rules of the format the walk found, then
// the rules of both formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "block_decoder.h"
#include "finding.h"
#include "picture.h"
#include "rules.h"

namespace zda::dump {

// A field of the block with its number.
struct Field {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t value = 0;
};

struct Region {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  std::uint64_t End() const { return offset + size; }
};

// The findings of one file, each with the severity of its rule.
class Findings {
 public:
  void Add(std::string_view id, std::string text, std::uint64_t offset, std::uint64_t size);
  // A finding about the file as a whole, with no place of its own.
  void AddWhole(std::string_view id, std::string text);
  void AddAt(std::string_view id, std::string text, const Field& field) {
    Add(id, std::move(text), field.offset, field.size);
  }
  std::vector<Finding> Take() { return std::move(list_); }

 private:
  std::vector<Finding> list_;
};

// The block as the walk left it, for the rules that walk it again.
class WalkedBlock {
 public:
  virtual ~WalkedBlock() = default;
  virtual std::span<const std::uint8_t> Block() const = 0;
  // The size the walk gave a field that starts at offset, when a format's rules trimmed it.
  virtual std::optional<std::uint64_t> OwnSize(std::uint64_t offset) const = 0;
};

// The rules of one format in the walk of a block: they see every item, say which fields the
// plug-in sized past their own end, and judge the file when it is theirs.
class FormatRules {
 public:
  virtual ~FormatRules() = default;
  // Every item of the block but the level marks, in block order, with its name in the block.
  virtual void Visit(const Item& item, std::string_view name) = 0;
  // The size a field really has where the plug-in sizes it up to the next structure it knows of
  // (never more than region.size); nothing for every other field. Asked after Visit.
  virtual std::optional<std::uint64_t> OwnSize(std::string_view name, const Region& region) {
    (void)name;
    (void)region;
    return std::nullopt;
  }
  // Whether the block describes a file of this format.
  virtual bool Found() const = 0;
  virtual void Check(const WalkedBlock& walked, Findings& out) = 0;
};

// One format's row: its rules in the documents' order, the name its files give bytes the plug-in
// does not know, the support answer of its files, and its rules for one walk, reading the file's
// bytes where the block only points at them and the picture's decoding has not read them already.
struct FormatRuleModule {
  std::span<const Rule> (*rules)();
  const char* unknownDataName;
  std::uint32_t probe;
  std::unique_ptr<FormatRules> (*start)(FileBytes& bytes,
                                        const std::optional<PictureFacts>& picture);
};

// The formats, in the order their rules are listed and their files are recognised.
std::span<const FormatRuleModule> RuleFormats();

std::span<const Rule> TgaRules();
std::unique_ptr<FormatRules> StartTgaRules(FileBytes& bytes,
                                           const std::optional<PictureFacts>& picture);
std::span<const Rule> SunRasterRules();
std::unique_ptr<FormatRules> StartSunRasterRules(FileBytes& bytes,
                                                 const std::optional<PictureFacts>& picture);

// Where a named field of the block goes among a format's facts.
template <typename Facts>
struct FieldSlot {
  std::string_view name;
  std::optional<Field> Facts::*field;
};

// A field that holds a number, recorded the first time its name occurs (the developer entries'
// fields occur more than once; the fields the rules name occur once).
template <typename Facts>
void TakeField(Facts& facts, std::span<const FieldSlot<Facts>> slots, const Item& item,
               std::string_view name) {
  if (!item.value) return;
  for (const FieldSlot<Facts>& slot : slots) {
    if (slot.name != name) continue;
    const std::optional<std::uint64_t> number = ValueNumber(*item.value);
    std::optional<Field>& field = facts.*slot.field;
    if (!field && number) field = Field{*item.offset, *item.size, *number};
    return;
  }
}

bool IsField(const Item& item);
bool OneOf(std::uint64_t value, std::initializer_list<std::uint64_t> set);

// Words of the findings: "0x1F", "12", "1 byte", "0x10-0x1F", "\"Image Type\"".
std::string Hex(std::uint64_t value);
std::string Number(std::uint64_t value);
std::string Bytes(std::uint64_t count);
std::string Range(std::uint64_t offset, std::uint64_t size);
std::string Quoted(std::string_view name);

}  // namespace zda::dump
