// Compact JSON written as it is made, the writer keeping the grammar: it places every comma and
// colon itself, from a stack of the objects and arrays open and whether each awaits a member's
// name or its value. A call out of place (a value where a name belongs, a name inside an array,
// an end that closes the wrong thing, anything after the document) is a fault of the program,
// never of its input: it ends the program with the reason on standard error, in every build.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zda::dump {

// One document, gathered in a buffer that goes to the stream in large pieces and once the
// document is complete. Texts and numbers come out exactly as nlohmann::json's dump() writes
// them compactly with invalid UTF-8 replaced by U+FFFD, so that a document written piece by piece
// equals the same document built whole and dumped.
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  ~JsonWriter();  // writes what is left in the buffer, whether or not the document is complete
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void ObjectBegin();
  void ObjectEnd();
  void ArrayBegin();
  void ArrayEnd();
  // A member's name; its value is the next call.
  void Key(std::string_view name);

  void String(std::string_view text);
  void Number(std::uint64_t number);
  void Signed(std::int64_t number);
  void Real(double number);
  void Bool(bool value);
  void Null();
  void NumberOrNull(const std::optional<std::uint64_t>& number);

 private:
  enum class Context : std::uint8_t {
    DOCUMENT,    // nothing written yet: the one value of the document
    COMPLETE,    // the document's value is written: nothing more
    ARRAY,       // values
    OBJECT_KEY,  // a member's name, or the end
    OBJECT_VALUE,
  };
  struct Frame {
    Context context;
    bool empty = true;
  };

  [[noreturn]] static void Misplaced(const char* call, Context context);
  void BeforeValue(const char* call);
  void AfterValue();
  void Begin(const char* call, Context context, char bracket);
  void End(const char* call, Context context, char bracket);
  void Flush();

  std::ostream& out_;
  std::string buffer_;
  std::vector<Frame> stack_{Frame{Context::DOCUMENT}};
};

}  // namespace zda::dump
