// The message tables, the language selector and ZDA_GetLastErrMsg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "error/last_error.h"
#include "plugin/exports.h"
#include "plugin/messages.h"
#include "support/code_page.h"

namespace zda {
namespace {

using test::Cp932ToUtf8;

// A row feeds the two table tests: its code is recorded, the export's answer is read in each
// language, and both answers are compared with the row. Only the Japanese answer needs decoding
// first.
struct MessageCase {
  std::int32_t code;
  const char* english;
  const char* japanese;  // UTF-8 here; the plug-in holds code page 932 bytes
};

// Texts are compared byte for byte, spelling included, so a change here must match the plug-in's
// own table. Codes 7 to 9 have no row; StreamCodesWithoutTextReadAsStreamUnknownError covers them.
const std::vector<MessageCase> STREAM_CASES = {
    {0, "[SFStream] No error!", "[SFStream] 正常終了しています"},
    {1, "[SFStream] Memory allocation error!", "[SFStream] メモリアロケーションエラー"},
    {2, "[SFStream] Stream io direction is mismatched!",
     "[SFStream] 初期化設定での入出種とストリームアクセスが不一致です"},
    {3, "[SFStream] Stream initialize error!", "[SFStream] 初期化エラー"},
    {4, "[SFStream] No date in stream!", "[SFStream] ストリーム内にデータはありません"},
    {5, "[SFStream] Wrong buffer pointer was used!",
     "[SFStream] 不正なバッファポインタが指定されました"},
    {6, "[SFStream] Wrong argument!", "[SFStream] 不正な引数が使用されました"},
    {10, "[SFStream] Unkown error!", "[SFStream] 未知エラー"},
};

// The numbering jumps from 6 to 11. Code 10 has a text in the stream's table but none here.
const std::vector<MessageCase> PLUGIN_CASES = {
    {0, "[ZDA_PLUGIN] No error!", "[ZDA_PLUGIN] 正常終了しています"},
    {1, "[ZDA_PLUGIN] Wrong argument!", "[ZDA_PLUGIN] 不正な引数が渡されました"},
    {2, "[ZDA_PLUGIN] Memory allocation error!", "[ZDA_PLUGIN] メモリアロケーションエラー"},
    {3, "[ZDA_PLUGIN] Stream error!", "[ZDA_PLUGIN] ストリームエラー"},
    {4, "[ZDA_PLUGIN] File open error!", "[ZDA_PLUGIN] ファイルオープンエラー"},
    {5, "[ZDA_PLUGIN] File read error!", "[ZDA_PLUGIN] ファイルリードエラー"},
    {6, "[ZDA_PLUGIN] Wrong file format or unsupported format!",
     "[ZDA_PLUGIN] 不正なファイルフォーマットか又は未対応のフォーマットです"},
    {11, "[ZDA_PLUGIN] Wrong signature!", "[ZDA_PLUGIN] 不正なシグネチャーです"},
    {12, "[ZDA_PLUGIN] Wrong TGA file header!", "[ZDA_PLUGIN] 不正な TGAファイルヘッダーです"},
    {13, "[ZDA_PLUGIN] Wrong TGA file footer!", "[ZDA_PLUGIN] 不正な TGAファイルフッターです"},
    {14, "[ZDA_PLUGIN] It is image data which has wrong form!",
     "[ZDA_PLUGIN] 不正な形式の画像データです"},
    {15, "[ZDA_PLUGIN] Wrong Developer-Area,or unsupported Developer-Area!",
     "[ZDA_PLUGIN] 不正な形式、又は未対応形式の Developer Area です"},
    {16, "[ZDA_PLUGIN] Wrong Extension-Area,or unsupported Extension-Area!",
     "[ZDA_PLUGIN] 不正な形式、又は未対応形式の Extension Area です"},
};

// These stand apart from PLUGIN_CASES because no single code owns them: they are expected for
// whichever code has no text.
const char* const PLUGIN_UNKNOWN_ENGLISH = "[ZDA_PLUGIN] Unkown error!";
const char* const PLUGIN_UNKNOWN_JAPANESE = "[ZDA_PLUGIN] 未知エラー";

// Being non-zero, the filler cannot be taken for a terminator, so a missing NUL shows.
constexpr unsigned char UNTOUCHED = 0xFF;

class MessagesTest : public ::testing::Test {
 protected:
  // The recorded error and the language outlive a test, so each test starts from nothing recorded
  // and Japanese selected.
  void SetUp() override {
    RecordLastError(MessageTable::NONE, 0);
    (void)SelectLanguage(LANGUAGE_JAPANESE);  // only the language chosen matters here
  }
  // Resetting again afterwards keeps the last code and language from reaching tests outside this
  // fixture.
  void TearDown() override {
    RecordLastError(MessageTable::NONE, 0);
    (void)SelectLanguage(LANGUAGE_JAPANESE);  // only the language chosen matters here
  }

  // The text ZDA_GetLastErrMsg writes, from a buffer pre-filled with UNTOUCHED; fails the test
  // when any byte past the NUL was written.
  static std::string ReadMessage() {
    // Twice the permitted size gives an overrun room to land inside the vector, where it shows as
    // changed filler instead of corrupting memory.
    std::vector<unsigned char> buffer(2 * MESSAGE_BUFFER_SIZE, UNTOUCHED);
    ZDA_GetLastErrMsg(reinterpret_cast<char*>(buffer.data()));
    const auto nul = std::find(buffer.begin(), buffer.end(), 0);
    EXPECT_NE(nul, buffer.end());
    // EXPECT_NE does not leave the function, and without a NUL the range from nul + 1 below would
    // begin past the end.
    if (nul == buffer.end()) return {};
    // The index of the NUL plus one is the number of bytes written: a NUL at index 69 means 70
    // bytes, the most allowed.
    EXPECT_LE(static_cast<std::size_t>(nul - buffer.begin()) + 1, MESSAGE_BUFFER_SIZE);
    EXPECT_TRUE(std::all_of(nul + 1, buffer.end(), [](unsigned char b) { return b == UNTOUCHED; }));
    return std::string(buffer.begin(), nul);
  }

  // English stays selected afterwards, so a later plain ReadMessage call reads English too.
  static std::string ReadEnglish() {
    (void)SelectLanguage(LANGUAGE_ENGLISH);  // only the language chosen matters here
    return ReadMessage();
  }
  static std::string ReadJapanese() {
    (void)SelectLanguage(LANGUAGE_JAPANESE);  // only the language chosen matters here
    return Cp932ToUtf8(ReadMessage());
  }
};

TEST_F(MessagesTest, EveryStreamCodeReadsInBothLanguages) {
  for (const MessageCase& row : STREAM_CASES) {
    SCOPED_TRACE(row.code);
    // The code is recorded once and read twice, so the first reading must leave it in place, and
    // the text must follow the language selected at reading time.
    RecordLastError(MessageTable::STREAM, row.code);
    EXPECT_EQ(ReadEnglish(), row.english);
    EXPECT_EQ(ReadJapanese(), row.japanese);
  }
}

TEST_F(MessagesTest, EveryPluginCodeReadsInBothLanguages) {
  for (const MessageCase& row : PLUGIN_CASES) {
    SCOPED_TRACE(row.code);
    RecordLastError(MessageTable::PLUGIN, row.code);
    EXPECT_EQ(ReadEnglish(), row.english);
    EXPECT_EQ(ReadJapanese(), row.japanese);
  }
}

TEST_F(MessagesTest, CodesWithoutTextReadAsUnknownError) {
  // 7 to 10 fall in the table's gap, 17 lies just past its last code, and the negative and extreme
  // values must not become an index outside it.
  for (const std::int32_t code : {7, 8, 9, 10, 17, -1, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(code);
    RecordLastError(MessageTable::PLUGIN, code);
    EXPECT_EQ(ReadEnglish(), PLUGIN_UNKNOWN_ENGLISH);
    EXPECT_EQ(ReadJapanese(), PLUGIN_UNKNOWN_JAPANESE);
  }
}

// The stream never records these; they read as the stream's own unknown-error text.
TEST_F(MessagesTest, StreamCodesWithoutTextReadAsStreamUnknownError) {
  // Code 11 has a text in the plug-in's table, so a lookup that strayed there would show.
  for (const std::int32_t code : {7, 8, 9, 11, -1}) {
    SCOPED_TRACE(code);
    RecordLastError(MessageTable::STREAM, code);
    EXPECT_EQ(ReadEnglish(), "[SFStream] Unkown error!");
  }
}

TEST_F(MessagesTest, TheLongestTextFillsTheSeventyByteMessageBuffer) {
  std::size_t longest = 0;
  // Code 7 brings in the unknown-error text of both tables. A code that only one table knows is
  // harmless, as the other answers with that same text.
  for (const std::int32_t code : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16}) {
    for (const std::uint32_t language : {LANGUAGE_JAPANESE, LANGUAGE_ENGLISH}) {
      (void)SelectLanguage(language);  // only the language chosen matters here
      // Lengths are bytes, not characters, and the added one is the NUL.
      longest = std::max(longest, std::strlen(PluginMessageText(code)) + 1);
      longest = std::max(longest, std::strlen(StreamMessageText(code)) + 1);
    }
  }
  // Equality catches both directions: a text that outgrows the buffer, and a constant left larger
  // than the longest text needs.
  EXPECT_EQ(longest, MESSAGE_BUFFER_SIZE);

  RecordLastError(MessageTable::PLUGIN, PLUGIN_ERR_FORMAT);
  (void)SelectLanguage(LANGUAGE_JAPANESE);  // only the language chosen matters here
  // The prefix with its space takes 13 bytes and the 28 Japanese characters two each: 13 + 56 =
  // 69, and the NUL makes 70.
  EXPECT_EQ(ReadMessage().size() + 1, 70u);
}

TEST_F(MessagesTest, FreshLibraryReadsPluginNoErrorInJapanese) {
  // This must come before ReadEnglish, because it relies on the language SetUp chose. Table NONE
  // with code 0 reads as the plug-in's code 0.
  EXPECT_EQ(Cp932ToUtf8(ReadMessage()), "[ZDA_PLUGIN] 正常終了しています");
  EXPECT_EQ(ReadEnglish(), "[ZDA_PLUGIN] No error!");
}

TEST_F(MessagesTest, LastRecordedCodeChoosesTheTable) {
  (void)SelectLanguage(LANGUAGE_ENGLISH);  // only the language chosen matters here
  // Code 3 has a different text in each table, so the answer shows which table was recorded with
  // it.
  RecordLastError(MessageTable::STREAM, 3);
  EXPECT_EQ(ReadMessage(), "[SFStream] Stream initialize error!");
  RecordLastError(MessageTable::PLUGIN, 3);
  EXPECT_EQ(ReadMessage(), "[ZDA_PLUGIN] Stream error!");
  // Recording success also replaces the earlier error, table included.
  RecordLastError(MessageTable::STREAM, 0);
  EXPECT_EQ(ReadMessage(), "[SFStream] No error!");
}

// In each row the language selected first differs from the one expected at the end, so a
// ZDA_SetLanguage that changed nothing would fail on the text.
struct LanguageCase {
  const char* label;
  std::uint32_t before;  // the language selected first
  std::uint32_t value;
  BOOL expectedResult;
  const char* expectedText;  // English or the Japanese text, UTF-8
};

// A refused value still has an effect: the call returns 0 and the language becomes Japanese, even
// when English was selected before.
TEST_F(MessagesTest, SetLanguageAcceptsOnlyZeroAndOne) {
  const LanguageCase cases[] = {
      {"Japanese", LANGUAGE_ENGLISH, 0, 1, "[ZDA_PLUGIN] 不正な引数が渡されました"},
      {"English", LANGUAGE_JAPANESE, 1, 1, "[ZDA_PLUGIN] Wrong argument!"},
      {"2 after English", LANGUAGE_ENGLISH, 2, 0, "[ZDA_PLUGIN] 不正な引数が渡されました"},
      {"-1 after English", LANGUAGE_ENGLISH, 0xFFFFFFFFu, 0,
       "[ZDA_PLUGIN] 不正な引数が渡されました"},
  };
  // Recorded once for all rows, since changing the language must not disturb the recorded code.
  RecordLastError(MessageTable::PLUGIN, PLUGIN_ERR_ARGUMENT);
  for (const LanguageCase& row : cases) {
    SCOPED_TRACE(row.label);
    ZDA_SetLanguage(row.before);
    EXPECT_EQ(ZDA_SetLanguage(row.value), row.expectedResult);
    // The English row goes through the conversion as well; its ASCII text comes out unchanged.
    EXPECT_EQ(Cp932ToUtf8(ReadMessage()), row.expectedText);
  }
}

}  // namespace
}  // namespace zda
