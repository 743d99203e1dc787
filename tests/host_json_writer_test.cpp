// The JSON writer of zda-dump's views: documents written call by call equal the same documents
// built as nlohmann::ordered_json and dumped, texts and numbers included; a call out of place
// ends the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/views/json_writer.h"

namespace zda::dump {
namespace {

using Json = nlohmann::ordered_json;

// The reference text, compact and in UTF-8. The replace handler is needed for the invalid texts
// below, on which dump would throw by default.
std::string Dumped(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The inner scope destroys the writer before the stream is read, so that output it still holds
// until then is not missed.
std::string Written(const std::function<void(JsonWriter&)>& write) {
  std::ostringstream out;
  {
    JsonWriter json(out);
    write(json);
  }
  return out.str();
}

TEST(HostJsonWriterTest, PlacesCommasInNestedAndEmptyContainers) {
  const std::string written = Written([](JsonWriter& json) {
    json.ObjectBegin();
    json.Key("empty object");
    json.ObjectBegin();
    json.ObjectEnd();
    json.Key("empty array");
    json.ArrayBegin();
    json.ArrayEnd();
    json.Key("values");
    json.ArrayBegin();
    json.Null();
    json.Bool(true);
    json.Bool(false);
    json.ArrayBegin();
    // An empty array as first element, then a number: the comma must follow a container that has
    // just closed, giving [[],1].
    json.ArrayBegin();
    json.ArrayEnd();
    json.Number(1);
    json.ArrayEnd();
    json.ObjectBegin();
    json.Key("a");
    json.NumberOrNull(std::nullopt);
    json.Key("b");
    json.NumberOrNull(7);
    json.ObjectEnd();
    json.String("last");
    json.ArrayEnd();
    json.Key("after");
    json.Signed(-2);
    json.ObjectEnd();
  });
  // A braced list becomes an object when each element is a pair that starts with a string, else an
  // array. So {Json::array(), 1} is an array and {{"a", nullptr}, {"b", 7}} an object.
  const Json expected = {
      {"empty object", Json::object()},
      {"empty array", Json::array()},
      {"values", {nullptr, true, false, {Json::array(), 1}, {{"a", nullptr}, {"b", 7}}, "last"}},
      {"after", -2}};
  EXPECT_EQ(written, Dumped(expected));
  // A lone number is a complete document, with no container around it.
  EXPECT_EQ(Written([](JsonWriter& json) { json.Number(42); }), "42");
}

// Names and texts alike: the plain ones written as they are, every other through the serializer.
TEST(HostJsonWriterTest, EscapesTextsAsNlohmannDoes) {
  // The NUL is appended as a character because a string made from a literal would end before it.
  // From "invalid" on, the texts are not valid UTF-8, and the writer must replace the same bytes
  // as the library does.
  const std::string texts[] = {
      "",
      "plain ASCII, 0123456789abcdef ~",
      "a \"quoted\" back\\slash",
      std::string("controls \x01\x1F\b\f\n\r\t and NUL ") + '\0',
      "DEL \x7F",
      "UTF-8 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
      "invalid \xFF byte",
      "cut \xE6\x97",
      "overlong \xC0\xAF",
      "surrogate \xED\xA0\x80",
      "past U+10FFFF \xF4\x90\x80\x80",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(Written([&](JsonWriter& json) { json.String(text); }), Dumped(Json(text))) << text;
    // The same text as name and as value, since both have to be escaped.
    const std::string member = Written([&](JsonWriter& json) {
      json.ObjectBegin();
      json.Key(text);
      json.String(text);
      json.ObjectEnd();
    });
    EXPECT_EQ(member, Dumped(Json{{text, text}})) << text;
  }
}

TEST(HostJsonWriterTest, WritesNumbersAsNlohmannDoes) {
  // 9 and 10 lie on either side of the step to two digits, and 4294967296 is the first value that
  // no longer fits 32 bits.
  for (const std::uint64_t number : {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{10},
                                     std::uint64_t{4294967296}, UINT64_MAX}) {
    EXPECT_EQ(Written([&](JsonWriter& json) { json.Number(number); }), Dumped(Json(number)));
  }
  // The minimum has no positive counterpart in 64 bits, so a writer that simply negated it would
  // overflow.
  for (const std::int64_t number : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-10},
                                    std::numeric_limits<std::int64_t>::min(), INT64_MAX}) {
    EXPECT_EQ(Written([&](JsonWriter& json) { json.Signed(number); }), Dumped(Json(number)));
  }
  // A whole number must keep its fraction, 1.0 and not 1, and the very large and small ones take
  // an exponent.
  for (const double number : {0.0, 1.0, 0.42, 12.345, 1e20, 1e-7, -3.5}) {
    EXPECT_EQ(Written([&](JsonWriter& json) { json.Real(number); }), Dumped(Json(number)));
  }
}

// A document larger than the buffer goes out in pieces, in order and whole.
TEST(HostJsonWriterTest, WritesALargeDocumentWhole) {
  // Each element takes at least 27 bytes with its comma, so 20000 of them come to more than 540000
  // bytes.
  Json expected = Json::array();
  for (int index = 0; index < 20000; ++index) {
    expected.push_back({{"index", index}, {"text", "\xE3\x81\x82 " + std::to_string(index)}});
  }
  const std::string written = Written([&](JsonWriter& json) {
    json.ArrayBegin();
    for (const Json& element : expected) {
      json.ObjectBegin();
      json.Key("index");
      json.Number(element["index"].get<std::uint64_t>());
      json.Key("text");
      json.String(element["text"].get<std::string>());
      json.ObjectEnd();
    }
    json.ArrayEnd();
  });
  // Guards the premise of the test: the text must exceed 131072 bytes, or it might never leave the
  // buffer in pieces.
  ASSERT_GT(written.size(), 2u * 64 * 1024);
  EXPECT_EQ(written, Dumped(expected));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. In each row the last call is the one out of place.
struct MisplacedRow {
  const char* name;
  std::function<void(JsonWriter&)> write;
};

class HostJsonWriterDeathTest : public testing::TestWithParam<MisplacedRow> {};

TEST_P(HostJsonWriterDeathTest, EndsTheProgramOnACallOutOfPlace) {
  // The statement runs in a child process, so the other rows still run after it dies. The pattern
  // is matched against what the child wrote to stderr.
  EXPECT_DEATH(Written(GetParam().write), "zda-dump: JSON writer: ");
}

const MisplacedRow MISPLACED[] = {
    {"ValueWhereANameBelongs",
     [](JsonWriter& json) {
       json.ObjectBegin();
       json.String("value");
     }},
    {"NameInAnArray",
     [](JsonWriter& json) {
       json.ArrayBegin();
       json.Key("name");
     }},
    {"NameAtTheTop", [](JsonWriter& json) { json.Key("name"); }},
    {"TwoNamesInARow",
     [](JsonWriter& json) {
       json.ObjectBegin();
       json.Key("a");
       json.Key("b");
     }},
    {"ObjectEndBeforeTheValue",
     [](JsonWriter& json) {
       json.ObjectBegin();
       json.Key("a");
       // The name "a" still waits for its value, so the object cannot close yet.
       json.ObjectEnd();
     }},
    {"ArrayEndClosingAnObject",
     [](JsonWriter& json) {
       json.ObjectBegin();
       json.ArrayEnd();
     }},
    {"ObjectEndClosingAnArray",
     [](JsonWriter& json) {
       json.ArrayBegin();
       json.ObjectEnd();
     }},
    {"EndWithNothingOpen", [](JsonWriter& json) { json.ArrayEnd(); }},
    {"ValueAfterTheDocument",
     [](JsonWriter& json) {
       json.ArrayBegin();
       json.ArrayEnd();
       // The top-level array is closed and the document complete; a second value has no place
       // after it.
       json.Null();
     }},
};

INSTANTIATE_TEST_SUITE_P(Calls, HostJsonWriterDeathTest, testing::ValuesIn(MISPLACED),
                         [](const testing::TestParamInfo<MisplacedRow>& row) {
                           // Names each instance after its row instead of its index, so a failure
                           // tells which call was misplaced.
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace zda::dump
