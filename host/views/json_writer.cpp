#include "json_writer.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace zda::dump {

namespace {

constexpr std::size_t FLUSH_AT = 64 * 1024;

// Bytes that nlohmann::json's serializer writes as they are, with the quotes around them: printable
// ASCII but for the quote and the backslash. Names and hexadecimal digits, most texts here, need
// no more than this look.
bool PlainText(std::string_view text) {
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code > 0x7F || byte == '"' || byte == '\\') return false;
  }
  return true;
}

template <typename Integer>
void AppendInteger(std::string& buffer, Integer number) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  buffer.append(digits, end.ptr);
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out) : out_(out) {}

JsonWriter::~JsonWriter() {
  Flush();
}

void JsonWriter::Misplaced(const char* call, Context context) {
  const char* awaited = "a member's value";
  switch (context) {
    case Context::DOCUMENT:
      awaited = "the document's value";
      break;
    case Context::COMPLETE:
      awaited = "nothing, the document being complete";
      break;
    case Context::ARRAY:
      awaited = "a value or the array's end";
      break;
    case Context::OBJECT_KEY:
      awaited = "a member's name or the object's end";
      break;
    case Context::OBJECT_VALUE:
      break;
  }
  std::fprintf(stderr, "zda-dump: JSON writer: %s where it awaits %s\n", call, awaited);
  std::abort();
}

// The comma before a value in an array, and a check that a value belongs here.
void JsonWriter::BeforeValue(const char* call) {
  Frame& frame = stack_.back();
  switch (frame.context) {
    case Context::DOCUMENT:
    case Context::OBJECT_VALUE:
      return;
    case Context::ARRAY:
      if (!frame.empty) buffer_ += ',';
      frame.empty = false;
      return;
    case Context::COMPLETE:
    case Context::OBJECT_KEY:
      break;
  }
  Misplaced(call, frame.context);
}

void JsonWriter::AfterValue() {
  Frame& frame = stack_.back();
  if (frame.context == Context::OBJECT_VALUE) {
    frame.context = Context::OBJECT_KEY;
  } else if (frame.context == Context::DOCUMENT) {
    frame.context = Context::COMPLETE;
    Flush();
  } else if (buffer_.size() >= FLUSH_AT) {
    Flush();
  }
}

void JsonWriter::Begin(const char* call, Context context, char bracket) {
  BeforeValue(call);
  buffer_ += bracket;
  stack_.push_back(Frame{context});
}

void JsonWriter::End(const char* call, Context context, char bracket) {
  if (stack_.back().context != context) Misplaced(call, stack_.back().context);
  buffer_ += bracket;
  stack_.pop_back();
  AfterValue();
}

void JsonWriter::ObjectBegin() {
  Begin("ObjectBegin", Context::OBJECT_KEY, '{');
}
void JsonWriter::ObjectEnd() {
  End("ObjectEnd", Context::OBJECT_KEY, '}');
}
void JsonWriter::ArrayBegin() {
  Begin("ArrayBegin", Context::ARRAY, '[');
}
void JsonWriter::ArrayEnd() {
  End("ArrayEnd", Context::ARRAY, ']');
}

void JsonWriter::Key(std::string_view name) {
  Frame& frame = stack_.back();
  if (frame.context != Context::OBJECT_KEY) Misplaced("Key", frame.context);
  if (!frame.empty) buffer_ += ',';
  frame.empty = false;
  frame.context = Context::OBJECT_VALUE;
  // A value's call would take the frame back to OBJECT_KEY: the name is written directly.
  if (PlainText(name)) {
    buffer_ += '"';
    buffer_ += name;
    buffer_ += '"';
  } else {
    buffer_ += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  buffer_ += ':';
}

void JsonWriter::String(std::string_view text) {
  BeforeValue("String");
  if (PlainText(text)) {
    buffer_ += '"';
    buffer_ += text;
    buffer_ += '"';
  } else {
    buffer_ += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  AfterValue();
}

// nlohmann::json's serializer writes an integer in decimal digits after a minus sign where it is
// negative, as std::to_chars does.
void JsonWriter::Number(std::uint64_t number) {
  BeforeValue("Number");
  AppendInteger(buffer_, number);
  AfterValue();
}

void JsonWriter::Signed(std::int64_t number) {
  BeforeValue("Signed");
  AppendInteger(buffer_, number);
  AfterValue();
}

// Its shortest form that reads back the same, as nlohmann::json writes it ("0.42", "1e+20").
void JsonWriter::Real(double number) {
  BeforeValue("Real");
  buffer_ += nlohmann::json(number).dump();
  AfterValue();
}

void JsonWriter::Bool(bool value) {
  BeforeValue("Bool");
  buffer_ += value ? "true" : "false";
  AfterValue();
}

void JsonWriter::Null() {
  BeforeValue("Null");
  buffer_ += "null";
  AfterValue();
}

void JsonWriter::NumberOrNull(const std::optional<std::uint64_t>& number) {
  if (number) {
    Number(*number);
  } else {
    Null();
  }
}

void JsonWriter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

}  // namespace zda::dump
