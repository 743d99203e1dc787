// The message tables. The Japanese column holds code page 932 bytes; each row's comment gives
// the same text in Unicode, and the tests convert every one of them back to compare.
#include "plugin/messages.h"

#include <cstdint>
#include <cstring>

namespace zda {
namespace {

// One code with its text in both languages. The texts are string literals, so a pointer to one
// stays valid for as long as the plug-in is loaded, even after the language changes. A \x escape
// takes in every hex digit that follows it, so plain text beginning with 0-9 or A-F straight after
// one needs a new literal.
struct MessageRow {
  std::int32_t code;
  const char* english;
  const char* japanese;
};

// Shared by the whole process. SelectLanguage stores only the two known values here, which lets
// LookUp test for Japanese and treat anything else as English.
std::uint32_t language = LANGUAGE_JAPANESE;

// The last row of each table answers every code that has no row of its own; in the plug-in
// table that row has no code of its own either.
constexpr std::int32_t UNLISTED_CODE = INT32_MIN;

// New rows go before the last one, which doubles as the catch-all: code 10 matches it directly,
// and code 7, which has no row, falls back to it. The order of the other rows does not matter as
// long as no code appears twice.
constexpr MessageRow STREAM_MESSAGES[] = {
    {0, "[SFStream] No error!",
     // [SFStream] 正常終了しています
     "[SFStream] \x90\xB3\x8F\xED\x8F\x49\x97\xB9\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {1, "[SFStream] Memory allocation error!",
     // [SFStream] メモリアロケーションエラー
     "[SFStream] "
     "\x83\x81\x83\x82\x83\x8A\x83\x41\x83\x8D\x83\x50\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x47\x83"
     "\x89\x81\x5B"},
    {2, "[SFStream] Stream io direction is mismatched!",
     // [SFStream] 初期化設定での入出種とストリームアクセスが不一致です
     "[SFStream] "
     "\x8F\x89\x8A\xFA\x89\xBB\x90\xDD\x92\xE8\x82\xC5\x82\xCC\x93\xFC\x8F\x6F\x8E\xED\x82\xC6\x83"
     "\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x95\x73\x88\xEA"
     "\x92\x76\x82\xC5\x82\xB7"},
    {3, "[SFStream] Stream initialize error!",
     // [SFStream] 初期化エラー
     "[SFStream] \x8F\x89\x8A\xFA\x89\xBB\x83\x47\x83\x89\x81\x5B"},
    {4, "[SFStream] No date in stream!",
     // [SFStream] ストリーム内にデータはありません
     "[SFStream] "
     "\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x93\xE0\x82\xC9\x83\x66\x81\x5B\x83\x5E\x82\xCD\x82"
     "\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
    {5, "[SFStream] Wrong buffer pointer was used!",
     // [SFStream] 不正なバッファポインタが指定されました
     "[SFStream] "
     "\x95\x73\x90\xB3\x82\xC8\x83\x6F\x83\x62\x83\x74\x83\x40\x83\x7C\x83\x43\x83\x93\x83\x5E\x82"
     "\xAA\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD"},
    {6, "[SFStream] Wrong argument!",
     // [SFStream] 不正な引数が使用されました
     "[SFStream] "
     "\x95\x73\x90\xB3\x82\xC8\x88\xF8\x90\x94\x82\xAA\x8E\x67\x97\x70\x82\xB3\x82\xEA\x82\xDC\x82"
     "\xB5\x82\xBD"},
    {10, "[SFStream] Unkown error!",
     // [SFStream] 未知エラー
     "[SFStream] \x96\xA2\x92\x6D\x83\x47\x83\x89\x81\x5B"},
};

// Row 0 has to stay, as ZDA_GetLastErrMsg asks this table for code 0 until a code is recorded.
// Each text, in both languages and with its terminator, must fit in MESSAGE_BUFFER_SIZE bytes, the
// least a host is told to provide.
constexpr MessageRow PLUGIN_MESSAGES[] = {
    {0, "[ZDA_PLUGIN] No error!",
     // [ZDA_PLUGIN] 正常終了しています
     "[ZDA_PLUGIN] \x90\xB3\x8F\xED\x8F\x49\x97\xB9\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {1, "[ZDA_PLUGIN] Wrong argument!",
     // [ZDA_PLUGIN] 不正な引数が渡されました
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x88\xF8\x90\x94\x82\xAA\x93\x6E\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82"
     "\xBD"},
    {2, "[ZDA_PLUGIN] Memory allocation error!",
     // [ZDA_PLUGIN] メモリアロケーションエラー
     "[ZDA_PLUGIN] "
     "\x83\x81\x83\x82\x83\x8A\x83\x41\x83\x8D\x83\x50\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x47\x83"
     "\x89\x81\x5B"},
    {3, "[ZDA_PLUGIN] Stream error!",
     // [ZDA_PLUGIN] ストリームエラー
     "[ZDA_PLUGIN] \x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x83\x47\x83\x89\x81\x5B"},
    {4, "[ZDA_PLUGIN] File open error!",
     // [ZDA_PLUGIN] ファイルオープンエラー
     "[ZDA_PLUGIN] "
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x49\x81\x5B\x83\x76\x83\x93\x83\x47\x83\x89\x81\x5B"},
    {5, "[ZDA_PLUGIN] File read error!",
     // [ZDA_PLUGIN] ファイルリードエラー
     "[ZDA_PLUGIN] "
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x8A\x81\x5B\x83\x68\x83\x47\x83\x89\x81\x5B"},
    {6, "[ZDA_PLUGIN] Wrong file format or unsupported format!",
     // [ZDA_PLUGIN] 不正なファイルフォーマットか又は未対応のフォーマットです
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x74\x83\x48\x81\x5B\x83\x7D\x83"
     "\x62\x83\x67\x82\xA9\x96\x94\x82\xCD\x96\xA2\x91\xCE\x89\x9E\x82\xCC\x83\x74\x83\x48\x81\x5B"
     "\x83\x7D\x83\x62\x83\x67\x82\xC5\x82\xB7"},
    {11, "[ZDA_PLUGIN] Wrong signature!",
     // [ZDA_PLUGIN] 不正なシグネチャーです
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x83\x56\x83\x4F\x83\x6C\x83\x60\x83\x83\x81\x5B\x82\xC5\x82\xB7"},
    {12, "[ZDA_PLUGIN] Wrong TGA file header!",
     // [ZDA_PLUGIN] 不正な TGAファイルヘッダーです
     "[ZDA_PLUGIN] \x95\x73\x90\xB3\x82\xC8 "
     "TGA\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x77\x83\x62\x83\x5F\x81\x5B\x82\xC5\x82\xB7"},
    {13, "[ZDA_PLUGIN] Wrong TGA file footer!",
     // [ZDA_PLUGIN] 不正な TGAファイルフッターです
     "[ZDA_PLUGIN] \x95\x73\x90\xB3\x82\xC8 "
     "TGA\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x74\x83\x62\x83\x5E\x81\x5B\x82\xC5\x82\xB7"},
    {14, "[ZDA_PLUGIN] It is image data which has wrong form!",
     // [ZDA_PLUGIN] 不正な形式の画像データです
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x8C\x60\x8E\xAE\x82\xCC\x89\xE6\x91\x9C\x83\x66\x81\x5B\x83\x5E\x82"
     "\xC5\x82\xB7"},
    {15, "[ZDA_PLUGIN] Wrong Developer-Area,or unsupported Developer-Area!",
     // [ZDA_PLUGIN] 不正な形式、又は未対応形式の Developer Area です
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x8C\x60\x8E\xAE\x81\x41\x96\x94\x82\xCD\x96\xA2\x91\xCE\x89\x9E\x8C"
     "\x60\x8E\xAE\x82\xCC Developer Area \x82\xC5\x82\xB7"},
    {16, "[ZDA_PLUGIN] Wrong Extension-Area,or unsupported Extension-Area!",
     // [ZDA_PLUGIN] 不正な形式、又は未対応形式の Extension Area です
     "[ZDA_PLUGIN] "
     "\x95\x73\x90\xB3\x82\xC8\x8C\x60\x8E\xAE\x81\x41\x96\x94\x82\xCD\x96\xA2\x91\xCE\x89\x9E\x8C"
     "\x60\x8E\xAE\x82\xCC Extension Area \x82\xC5\x82\xB7"},
    {UNLISTED_CODE, "[ZDA_PLUGIN] Unkown error!",
     // [ZDA_PLUGIN] 未知エラー
     "[ZDA_PLUGIN] \x96\xA2\x92\x6D\x83\x47\x83\x89\x81\x5B"},
};

// Takes the table by reference to an array so that N is deduced and the last row can be found; a
// plain pointer would lose the length. The first matching row wins.
template <std::size_t N>
const char* LookUp(const MessageRow (&table)[N], std::int32_t code) noexcept {
  // Starting from the last row means the result is never null: code 12 in the plug-in table
  // replaces this choice with its own row, while code 9 matches nothing and leaves it.
  const MessageRow* row = &table[N - 1];
  for (const MessageRow& candidate : table) {
    if (candidate.code == code) {
      row = &candidate;
      break;
    }
  }
  // The language is applied at lookup, not when an error is recorded, so switching it also changes
  // the text given for an earlier error.
  return language != LANGUAGE_JAPANESE ? row->english : row->japanese;
}

// Expects a non-null message with room for the whole text; ZDA_GetLastErrMsg turns a null one away
// before it gets here.
void CopyText(char* message, const char* text) noexcept {
  // The added 1 copies the terminator. Lengths are in bytes, not characters: stream code 0 takes
  // 21 bytes in English and 30 in Japanese, where nine characters fill 18 bytes after the 11-byte
  // prefix.
  std::memcpy(message, text, std::strlen(text) + 1);
}

}  // namespace

// An answer of 0 does not mean the setting was left alone: with English selected, a value of 7
// answers 0 and the messages are Japanese from then on.
int SelectLanguage(std::uint32_t value) noexcept {
  const bool known = value == LANGUAGE_JAPANESE || value == LANGUAGE_ENGLISH;
  language = known ? value : LANGUAGE_JAPANESE;
  return known ? 1 : 0;
}

std::uint32_t CurrentLanguage() noexcept {
  return language;
}

// The result points to static text, which the caller must not free.
const char* PluginMessageText(std::int32_t code) noexcept {
  return LookUp(PLUGIN_MESSAGES, code);
}

const char* StreamMessageText(std::int32_t code) noexcept {
  return LookUp(STREAM_MESSAGES, code);
}

void CopyPluginMessage(char* message, std::int32_t code) noexcept {
  CopyText(message, PluginMessageText(code));
}

// The two tables number their errors separately: code 1 is a memory allocation error here but a
// wrong argument in the plug-in table, so a caller has to choose by the table recorded with the
// code.
void CopyStreamMessage(char* message, std::int32_t code) noexcept {
  CopyText(message, StreamMessageText(code));
}

}  // namespace zda
