// ZDA_GetPluginInfo: the five texts at their offsets, and nothing else of the host's record.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

#include "plugin/exports.h"
#include "plugin/plugin_info.h"

namespace zda {
namespace {

constexpr unsigned char UNTOUCHED = 0xFF;
// The host's record: wider than the plug-in's fields, so that writes past filePatterns show.
constexpr std::size_t HOST_RECORD_SIZE = 512;

struct Field {
  const char* name;
  std::size_t offset;
  std::string text;  // without its NUL
};

// The version text as code page 932 bytes: the beta is 0x83 0xC0.
const std::string EXPECTED_VERSION_TEXT =
    std::string("ZDA_IMG.zda ver. 0.001\x83\xC0 Image file analyze Plug-In \n") + COPYRIGHT_NOTICE;

const Field FIELDS[] = {
    {"pluginId", 0, "ZDA00001"},
    {"pluginKey", 10, PLUGIN_KEY},
    {"versionText", 27, EXPECTED_VERSION_TEXT},
    {"filterDescription", 283, "Image file(*.tga;*.ras)"},
    {"filePatterns", 383, "*.tga;*.ras"},
};

std::array<unsigned char, HOST_RECORD_SIZE> FilledRecord() {
  std::array<unsigned char, HOST_RECORD_SIZE> record;
  record.fill(UNTOUCHED);
  ZDA_GetPluginInfo(reinterpret_cast<PluginInfo*>(record.data()));
  return record;
}

TEST(PluginInfoTest, WritesEachTextAndItsNulAtItsOffset) {
  const auto record = FilledRecord();
  for (const Field& field : FIELDS) {
    SCOPED_TRACE(field.name);
    const char* at = reinterpret_cast<const char*>(record.data() + field.offset);
    EXPECT_EQ(std::string(at, field.text.size()), field.text);
    EXPECT_EQ(record[field.offset + field.text.size()], 0);
  }
}

TEST(PluginInfoTest, LeavesEveryOtherByteOfTheRecordAsTheHostGaveIt) {
  const auto record = FilledRecord();
  std::array<bool, HOST_RECORD_SIZE> written{};
  for (const Field& field : FIELDS) {
    for (std::size_t i = 0; i <= field.text.size(); ++i) written[field.offset + i] = true;
  }
  EXPECT_EQ(record[9], UNTOUCHED);  // the id field's tenth byte
  for (std::size_t i = 0; i < HOST_RECORD_SIZE; ++i) {
    if (!written[i]) {
      EXPECT_EQ(record[i], UNTOUCHED) << "byte " << i;
    }
  }
}

TEST(PluginInfoTest, KeyIsSixteenAlphanumerics) {
  const std::string key = PLUGIN_KEY;
  EXPECT_EQ(key.size(), 16u);
  for (const char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

}  // namespace
}  // namespace zda
