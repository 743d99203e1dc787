// The reason templates. The Japanese column holds code page 932 bytes; each row's comment gives
// the same text in Unicode, and the tests convert every one of them back to compare. In a
// template, {structure} and {field} stand for the item names of the reason, {what} for the field
// with its structure, {offset} for the offset (hexadecimal and decimal), {size} for the size, and
// {0} and {1} for the reason's values in their row's forms.
#include "plugin/reasons.h"

#include <cstring>
#include <iterator>

#include "plugin/messages.h"

namespace zda {
namespace {

// One reason as the lookups and the formatter see it. A row carries both languages, and its two
// value slots are described once for both, so {0} and {1} mean the same value and print in the
// same form whichever template is chosen.
struct ReasonRow {
  // Repeats the row's own position in the table. RowOf indexes without reading it; it is there so
  // that the compile-time check can prove the order.
  ReasonId id;
  const char* name;
  // Null marks a slot the reason does not use, and ReasonValueName hands that null on to its
  // caller.
  const char* valueNames[REASON_VALUES];
  // How each value prints: COUNT as plain grouped decimal, SIGNED with a minus where needed,
  // OFFSET as hexadecimal with decimal in parentheses. Unused slots hold COUNT as a filler, so a
  // form alone does not tell whether a value exists; the name does.
  ValueForm valueForms[REASON_VALUES];
  // Besides being shown, this text is searched by ReasonHasPlace for "{offset}", so rewording it
  // can change that answer for the reason in both languages.
  const char* english;
  // Must be walked by character and not by byte, because the second byte of a pair can equal an
  // ASCII character. The placeholders may stand in another order than in English: rle-ends-early
  // names {1} before {0} here.
  const char* japanese;
};

// Indexed by the numeric value of ReasonId, so a new reason needs its row at the same position as
// its id. When editing the Japanese literals, remember that a \x escape swallows every hexadecimal
// digit after it: a plain digit or a letter from A to F directly behind such a byte has to start a
// new literal. Every placeholder must be spelled exactly as PutPlaceholder knows it, since an
// unknown name prints as nothing.
constexpr ReasonRow REASONS[] = {
    {ReasonId::NONE,
     "none",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "no failure",
     // 失敗はありません
     "\x8E\xB8\x94\x73\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
    {ReasonId::MISSING_ARGUMENT,
     "missing-argument",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the host passed no file path, data handle or size place",
     // ホストがファイルパス、データハンドル、サイズの格納先のいずれかを渡していません
     "\x83\x7A\x83\x58\x83\x67\x82\xAA\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x70\x83\x58\x81\x41\x83"
     "\x66\x81\x5B\x83\x5E\x83\x6E\x83\x93\x83\x68\x83\x8B\x81\x41\x83\x54\x83\x43\x83\x59\x82\xCC"
     "\x8A\x69\x94\x5B\x90\xE6\x82\xCC\x82\xA2\x82\xB8\x82\xEA\x82\xA9\x82\xF0\x93\x6E\x82\xB5\x82"
     "\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"},
    {ReasonId::LEVEL_TOO_DEEP,
     "level-too-deep",
     {"level", "deepestLevel"},
     {ValueForm::COUNT, ValueForm::COUNT},
     "{structure} cannot start at level {0}: the deepest level it accepts is {1}",
     // {structure} はレベル {0} から始められません（受け付ける最も深いレベルは {1} です）
     "{structure} \x82\xCD\x83\x8C\x83\x78\x83\x8B {0} "
     "\x82\xA9\x82\xE7\x8E\x6E\x82\xDF\x82\xE7\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x81\x69\x8E\xF3\x82"
     "\xAF\x95\x74\x82\xAF\x82\xE9\x8D\xC5\x82\xE0\x90\x5B\x82\xA2\x83\x8C\x83\x78\x83\x8B\x82\xCD "
     "{1} \x82\xC5\x82\xB7\x81\x6A"},
    {ReasonId::FILE_NOT_OPENED,
     "file-not-opened",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the file cannot be opened for reading (missing, a folder, a device, a pipe, or no "
     "permission)",
     // ファイルを読み取り用に開けません（存在しない、フォルダー、デバイス、パイプ、または権限がない）
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8E\xE6\x82\xE8\x97\x70\x82\xC9\x8A"
     "\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x69\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2\x81\x41"
     "\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x81\x41\x83\x66\x83\x6F\x83\x43\x83\x58\x81\x41\x83"
     "\x70\x83\x43\x83\x76\x81\x41\x82\xDC\x82\xBD\x82\xCD\x8C\xA0\x8C\xC0\x82\xAA\x82\xC8\x82\xA2"
     "\x81\x6A"},
    {ReasonId::FILE_NOT_MEASURED,
     "file-not-measured",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the size of the file cannot be measured",
     // ファイルのサイズを測れません
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x54\x83\x43\x83\x59\x82\xF0\x91\xAA\x82\xEA\x82"
     "\xDC\x82\xB9\x82\xF1"},
    {ReasonId::FILE_EMPTY,
     "file-empty",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the file is empty",
     // ファイルが空です
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8B\xF3\x82\xC5\x82\xB7"},
    {ReasonId::FILE_TOO_LARGE,
     "file-too-large",
     {"fileSize", "largestSize"},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the file has {0} bytes; the format's 32-bit offsets reach {1} bytes at most",
     // ファイルは {0} バイトありますが、形式の 32 ビットのオフセットが届くのは最大 {1} バイトです
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD {0} "
     "\x83\x6F\x83\x43\x83\x67\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x82\xAA\x81\x41\x8C\x60\x8E\xAE\x82"
     "\xCC 32 "
     "\x83\x72\x83\x62\x83\x67\x82\xCC\x83\x49\x83\x74\x83\x5A\x83\x62\x83\x67\x82\xAA\x93\xCD\x82"
     "\xAD\x82\xCC\x82\xCD\x8D\xC5\x91\xE5 {1} \x83\x6F\x83\x43\x83\x67\x82\xC5\x82\xB7"},
    {ReasonId::FORMAT_NOT_RECOGNISED,
     "format-not-recognised",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "no Sun raster magic number in the first four bytes, and the name does not end in .tga (a TGA "
     "file is known only by its name)",
     // 先頭 4 バイトに Sun raster のマジックナンバーがなく、名前も .tga で終わっていません（TGA
     // ファイルは名前でのみ判別されます）
     "\x90\xE6\x93\xAA 4 \x83\x6F\x83\x43\x83\x67\x82\xC9 Sun raster "
     "\x82\xCC\x83\x7D\x83\x57\x83\x62\x83\x4E\x83\x69\x83\x93\x83\x6F\x81\x5B\x82\xAA\x82\xC8\x82"
     "\xAD\x81\x41\x96\xBC\x91\x4F\x82\xE0 .tga "
     "\x82\xC5\x8F\x49\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x69TGA "
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x96\xBC\x91\x4F\x82\xC5\x82\xCC\x82\xDD\x94\xBB\x95"
     "\xCA\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81\x6A"},
    {ReasonId::NO_MEMORY_FOR_STREAM,
     "no-memory-for-stream",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "no memory for the analysed-data stream",
     // 解析データのストリームに使うメモリがありません
     "\x89\xF0\x90\xCD\x83\x66\x81\x5B\x83\x5E\x82\xCC\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x82"
     "\xC9\x8E\x67\x82\xA4\x83\x81\x83\x82\x83\x8A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82"
     "\xF1"},
    {ReasonId::NO_MEMORY_FOR_BLOCK,
     "no-memory-for-block",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "no memory for a host block of {size} bytes",
     // {size} バイトのホストブロックに使うメモリがありません
     "{size} "
     "\x83\x6F\x83\x43\x83\x67\x82\xCC\x83\x7A\x83\x58\x83\x67\x83\x75\x83\x8D\x83\x62\x83\x4E\x82"
     "\xC9\x8E\x67\x82\xA4\x83\x81\x83\x82\x83\x8A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82"
     "\xF1"},
    {ReasonId::NO_MEMORY_FOR_ENTRY,
     "no-memory-for-entry",
     {"entry", nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "no memory to keep entry {0} of the developer directory",
     // デベロッパーディレクトリのエントリ {0} を保持するメモリがありません
     "\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83"
     "\x8A\x82\xCC\x83\x47\x83\x93\x83\x67\x83\x8A {0} "
     "\x82\xF0\x95\xDB\x8E\x9D\x82\xB7\x82\xE9\x83\x81\x83\x82\x83\x8A\x82\xAA\x82\xA0\x82\xE8\x82"
     "\xDC\x82\xB9\x82\xF1"},
    {ReasonId::STREAM_REFUSED,
     "stream-refused",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the analysed-data stream took no more records, at the item {structure}",
     // 解析データのストリームが項目 {structure} の記録を受け付けませんでした
     "\x89\xF0\x90\xCD\x83\x66\x81\x5B\x83\x5E\x82\xCC\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x82"
     "\xAA\x8D\x80\x96\xDA {structure} "
     "\x82\xCC\x8B\x4C\x98\x5E\x82\xF0\x8E\xF3\x82\xAF\x95\x74\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82"
     "\xC5\x82\xB5\x82\xBD"},
    {ReasonId::STREAM_REFUSED_FILE_NAME,
     "stream-refused-file-name",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the analysed-data stream took no record for the file name",
     // 解析データのストリームがファイル名の記録を受け付けませんでした
     "\x89\xF0\x90\xCD\x83\x66\x81\x5B\x83\x5E\x82\xCC\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x82"
     "\xAA\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCC\x8B\x4C\x98\x5E\x82\xF0\x8E\xF3\x82\xAF"
     "\x95\x74\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"},
    {ReasonId::STREAM_REFUSED_LEVEL_MARK,
     "stream-refused-level-mark",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the analysed-data stream took no level mark after {structure}",
     // 解析データのストリームが {structure} の後のレベルマークを受け付けませんでした
     "\x89\xF0\x90\xCD\x83\x66\x81\x5B\x83\x5E\x82\xCC\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x82"
     "\xAA {structure} "
     "\x82\xCC\x8C\xE3\x82\xCC\x83\x8C\x83\x78\x83\x8B\x83\x7D\x81\x5B\x83\x4E\x82\xF0\x8E\xF3\x82"
     "\xAF\x95\x74\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"},
    {ReasonId::STREAM_NOT_COPIED,
     "stream-not-copied",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "the analysed-data stream could not be read back whole",
     // 解析データのストリームを最後まで読み戻せませんでした
     "\x89\xF0\x90\xCD\x83\x66\x81\x5B\x83\x5E\x82\xCC\x83\x58\x83\x67\x83\x8A\x81\x5B\x83\x80\x82"
     "\xF0\x8D\xC5\x8C\xE3\x82\xDC\x82\xC5\x93\xC7\x82\xDD\x96\xDF\x82\xB9\x82\xDC\x82\xB9\x82\xF1"
     "\x82\xC5\x82\xB5\x82\xBD"},
    {ReasonId::READ_FAILED,
     "read-failed",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "reading {size} bytes of {what} at {offset} failed",
     // {offset} の {what}（{size} バイト）の読み取りに失敗しました
     "{offset} \x82\xCC {what}\x81\x69{size} "
     "\x83\x6F\x83\x43\x83\x67\x81\x6A\x82\xCC\x93\xC7\x82\xDD\x8E\xE6\x82\xE8\x82\xC9\x8E\xB8\x94"
     "\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD"},
    {ReasonId::FIELD_CUT_SHORT,
     "field-cut-short",
     {"arrived", nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "{what} needs {size} bytes at {offset}, but the file holds only {0} of them",
     // {offset} の {what} には {size} バイト必要ですが、ファイルにはそのうち {0}
     // バイトしかありません
     "{offset} \x82\xCC {what} \x82\xC9\x82\xCD {size} "
     "\x83\x6F\x83\x43\x83\x67\x95\x4B\x97\x76\x82\xC5\x82\xB7\x82\xAA\x81\x41\x83\x74\x83\x40\x83"
     "\x43\x83\x8B\x82\xC9\x82\xCD\x82\xBB\x82\xCC\x82\xA4\x82\xBF {0} "
     "\x83\x6F\x83\x43\x83\x67\x82\xB5\x82\xA9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
    {ReasonId::SEEK_FAILED,
     "seek-failed",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "moving to {offset} for {what} failed",
     // {what} のために {offset} へ移動できませんでした
     "{what} \x82\xCC\x82\xBD\x82\xDF\x82\xC9 {offset} "
     "\x82\xD6\x88\xDA\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"},
    {ReasonId::SEEK_BACK_FAILED,
     "seek-back-failed",
     {nullptr, nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "moving back to the first byte after reading the signature failed",
     // シグネチャを読んだ後、先頭のバイトへ戻れませんでした
     "\x83\x56\x83\x4F\x83\x6C\x83\x60\x83\x83\x82\xF0\x93\xC7\x82\xF1\x82\xBE\x8C\xE3\x81\x41\x90"
     "\xE6\x93\xAA\x82\xCC\x83\x6F\x83\x43\x83\x67\x82\xD6\x96\xDF\x82\xEA\x82\xDC\x82\xB9\x82\xF1"
     "\x82\xC5\x82\xB5\x82\xBD"},
    {ReasonId::LARGER_THAN_FILE,
     "larger-than-file",
     {"fileEnd", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "{what} needs {size} bytes from {offset}, but the file ends at {0}",
     // {what} には {offset} から {size} バイト必要ですが、ファイルは {0} で終わっています
     "{what} \x82\xC9\x82\xCD {offset} \x82\xA9\x82\xE7 {size} "
     "\x83\x6F\x83\x43\x83\x67\x95\x4B\x97\x76\x82\xC5\x82\xB7\x82\xAA\x81\x41\x83\x74\x83\x40\x83"
     "\x43\x83\x8B\x82\xCD {0} \x82\xC5\x8F\x49\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::SHORTER_THAN_HEADER,
     "shorter-than-header",
     {"fileSize", nullptr},
     {ValueForm::COUNT, ValueForm::COUNT},
     "a Sun raster header needs {size} bytes, but the file has only {0}",
     // Sun raster のヘッダーには {size} バイト必要ですが、ファイルは {0} バイトしかありません
     "Sun raster \x82\xCC\x83\x77\x83\x62\x83\x5F\x81\x5B\x82\xC9\x82\xCD {size} "
     "\x83\x6F\x83\x43\x83\x67\x95\x4B\x97\x76\x82\xC5\x82\xB7\x82\xAA\x81\x41\x83\x74\x83\x40\x83"
     "\x43\x83\x8B\x82\xCD {0} "
     "\x83\x6F\x83\x43\x83\x67\x82\xB5\x82\xA9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
    {ReasonId::NEGATIVE_LENGTH,
     "negative-length",
     {"storedValue", nullptr},
     {ValueForm::SIGNED, ValueForm::COUNT},
     "{what} at {offset} holds {0}, a negative length",
     // {offset} の {what} の値 {0} は負の長さです
     "{offset} \x82\xCC {what} \x82\xCC\x92\x6C {0} "
     "\x82\xCD\x95\x89\x82\xCC\x92\xB7\x82\xB3\x82\xC5\x82\xB7"},
    {ReasonId::RLE_ENDS_EARLY,
     "rle-ends-early",
     {"rowsComplete", "rowsNeeded"},
     {ValueForm::COUNT, ValueForm::COUNT},
     "{structure} ends at {offset} with {0} of its {1} rows complete",
     // {structure} は {1} 行のうち {0} 行を終えたところで {offset} で終わっています
     "{structure} \x82\xCD {1} \x8D\x73\x82\xCC\x82\xA4\x82\xBF {0} "
     "\x8D\x73\x82\xF0\x8F\x49\x82\xA6\x82\xBD\x82\xC6\x82\xB1\x82\xEB\x82\xC5 {offset} "
     "\x82\xC5\x8F\x49\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::RLE_PACKET_PAST_END,
     "rle-packet-past-end",
     {"fileEnd", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "the packet at {offset} in {structure} needs {size} bytes of data, but the file ends at {0}",
     // {structure} の {offset} のパケットには {size} バイトのデータが必要ですが、ファイルは {0}
     // で終わっています
     "{structure} \x82\xCC {offset} \x82\xCC\x83\x70\x83\x50\x83\x62\x83\x67\x82\xC9\x82\xCD "
     "{size} "
     "\x83\x6F\x83\x43\x83\x67\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xAA\x95\x4B\x97\x76\x82\xC5\x82"
     "\xB7\x82\xAA\x81\x41\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD {0} "
     "\x82\xC5\x8F\x49\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::DIRECTORY_PAST_LIMIT,
     "directory-past-limit",
     {"limit", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "the developer directory's tag count at {offset}, {size} bytes long, crosses the developer "
     "area's limit {0}",
     // {offset} のデベロッパーディレクトリのタグ数（{size} バイト）がデベロッパーエリアの上限 {0}
     // を越えています
     "{offset} "
     "\x82\xCC\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83\x66\x83\x42\x83\x8C\x83\x4E\x83"
     "\x67\x83\x8A\x82\xCC\x83\x5E\x83\x4F\x90\x94\x81\x69{size} "
     "\x83\x6F\x83\x43\x83\x67\x81\x6A\x82\xAA\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83"
     "\x47\x83\x8A\x83\x41\x82\xCC\x8F\xE3\x8C\xC0 {0} "
     "\x82\xF0\x89\x7A\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::DIRECTORY_IN_IMAGE_DATA,
     "directory-in-image-data",
     {"imageDataEnd", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "the developer directory at {offset} starts before the image data ends at {0}",
     // {offset} のデベロッパーディレクトリが、{0}
     // で終わる画像データの終わりより前から始まっています
     "{offset} "
     "\x82\xCC\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83\x66\x83\x42\x83\x8C\x83\x4E\x83"
     "\x67\x83\x8A\x82\xAA\x81\x41{0} "
     "\x82\xC5\x8F\x49\x82\xED\x82\xE9\x89\xE6\x91\x9C\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8F\x49\x82"
     "\xED\x82\xE8\x82\xE6\x82\xE8\x91\x4F\x82\xA9\x82\xE7\x8E\x6E\x82\xDC\x82\xC1\x82\xC4\x82\xA2"
     "\x82\xDC\x82\xB7"},
    {ReasonId::ENTRY_PAST_LIMIT,
     "entry-past-limit",
     {"limit", "entry"},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "developer directory entry {1} at {offset}, {size} bytes long, crosses the developer area's "
     "limit {0}",
     // {offset} のデベロッパーディレクトリのエントリ {1}（{size} バイト）がデベロッパーエリアの上限
     // {0} を越えています
     "{offset} "
     "\x82\xCC\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83\x66\x83\x42\x83\x8C\x83\x4E\x83"
     "\x67\x83\x8A\x82\xCC\x83\x47\x83\x93\x83\x67\x83\x8A {1}\x81\x69{size} "
     "\x83\x6F\x83\x43\x83\x67\x81\x6A\x82\xAA\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83"
     "\x47\x83\x8A\x83\x41\x82\xCC\x8F\xE3\x8C\xC0 {0} "
     "\x82\xF0\x89\x7A\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::FIELD_PAST_LIMIT,
     "field-past-limit",
     {"limit", "entry"},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "the developer field of entry {1}, {size} bytes from {offset}, crosses the developer area's "
     "limit {0}",
     // エントリ {1} のデベロッパーフィールド（{offset} から {size}
     // バイト）がデベロッパーエリアの上限 {0} を越えています
     "\x83\x47\x83\x93\x83\x67\x83\x8A {1} "
     "\x82\xCC\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83\x74\x83\x42\x81\x5B\x83\x8B\x83"
     "\x68\x81\x69{offset} \x82\xA9\x82\xE7 {size} "
     "\x83\x6F\x83\x43\x83\x67\x81\x6A\x82\xAA\x83\x66\x83\x78\x83\x8D\x83\x62\x83\x70\x81\x5B\x83"
     "\x47\x83\x8A\x83\x41\x82\xCC\x8F\xE3\x8C\xC0 {0} "
     "\x82\xF0\x89\x7A\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::PAST_FOOTER,
     "past-footer",
     {"footerOffset", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "{structure} at {offset} needs {size} bytes, but the footer starts at {0}",
     // {offset} の {structure} には {size} バイト必要ですが、フッターは {0} から始まっています
     "{offset} \x82\xCC {structure} \x82\xC9\x82\xCD {size} "
     "\x83\x6F\x83\x43\x83\x67\x95\x4B\x97\x76\x82\xC5\x82\xB7\x82\xAA\x81\x41\x83\x74\x83\x62\x83"
     "\x5E\x81\x5B\x82\xCD {0} "
     "\x82\xA9\x82\xE7\x8E\x6E\x82\xDC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7"},
    {ReasonId::TABLE_ENDS_BEFORE_START,
     "table-ends-before-start",
     {"nextStructure", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "{structure} at {offset} would end at {0}, before it starts",
     // {offset} の {structure} は、始まりより前の {0} で終わることになります
     "{offset} \x82\xCC {structure} "
     "\x82\xCD\x81\x41\x8E\x6E\x82\xDC\x82\xE8\x82\xE6\x82\xE8\x91\x4F\x82\xCC {0} "
     "\x82\xC5\x8F\x49\x82\xED\x82\xE9\x82\xB1\x82\xC6\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7"},
    {ReasonId::POSITION_PAST_FOOTER,
     "position-past-footer",
     {"footerOffset", nullptr},
     {ValueForm::OFFSET, ValueForm::COUNT},
     "the extension area's tables end at {offset}, past the footer at {0}",
     // 拡張エリアの表が {offset} で終わり、{0} のフッターを越えています
     "\x8A\x67\x92\xA3\x83\x47\x83\x8A\x83\x41\x82\xCC\x95\x5C\x82\xAA {offset} "
     "\x82\xC5\x8F\x49\x82\xED\x82\xE8\x81\x41{0} "
     "\x82\xCC\x83\x74\x83\x62\x83\x5E\x81\x5B\x82\xF0\x89\x7A\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82"
     "\xB7"},
};

// Evaluated by the compiler. It compares each row's id with its index, so a swapped, repeated or
// skipped row stops the build instead of giving a reason another reason's text.
constexpr bool RowsFollowTheIds() {
  for (std::size_t i = 0; i < std::size(REASONS); ++i) {
    if (static_cast<std::size_t>(REASONS[i].id) != i) return false;
  }
  // The loop alone would accept a table whose last rows are absent, because the rows present would
  // still match; comparing the length with ReasonId::COUNT closes that gap.
  return std::size(REASONS) == static_cast<std::size_t>(ReasonId::COUNT);
}
// RowOf relies on this when it uses an id directly as an index.
static_assert(RowsFollowTheIds(), "one row per reason, in the order of the ids");

// Finds a row in constant time and always returns a valid one: an id beyond the table,
// ReasonId::COUNT included, reads as row 0, the "none" row. The callers therefore need no check of
// their own.
const ReasonRow& RowOf(ReasonId id) noexcept {
  const auto index = static_cast<std::size_t>(id);
  return index < std::size(REASONS) ? REASONS[index] : REASONS[0];
}

// A code page 932 lead byte: the byte after it belongs to the same character.
bool IsLeadByte(unsigned char byte) noexcept {
  // The gap from 0xA0 to 0xDF is left out because the half-width katakana there are single bytes.
  // The parameter has to be unsigned: where char is signed, 0x82 would arrive as a negative number
  // and match neither range, which is why the callers cast first.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Appends to a buffer of fixed size, keeping room for the NUL; a text that does not fit is cut
// before the first character that would not.
class TextOut {
 public:
  // The size counts the place of the NUL, so a buffer of 8 bytes holds at most 7 bytes of text.
  // The buffer stays the caller's.
  TextOut(char* out, std::size_t size) noexcept : out_(out), size_(size) {}

  // Copies character by character, so a cut can fall only between characters. The other writers of
  // this class all end up here, which makes this the one place where the limit is enforced.
  void Put(const char* text, std::size_t length) noexcept {
    // Testing full_ also makes later calls do nothing after a cut. Without it, a short piece that
    // still fits could be appended behind the gap and the result would read as a different
    // sentence.
    for (std::size_t i = 0; i < length && !full_;) {
      // A lead byte that is the last byte of the piece counts as one byte, so the copy does not
      // read past the given length.
      const std::size_t width =
          IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
      // Reaching size_ is already too much, as one byte must remain for the NUL. With size_ 8 and
      // used_ 6, a single byte gives 7 and is taken, while a pair gives 8 and is refused whole. A
      // size of 0 refuses everything.
      if (used_ + width >= size_) {
        full_ = true;
        break;
      }
      std::memcpy(out_ + used_, text + i, width);
      used_ += width;
      i += width;
    }
  }
  // Null adds nothing, so a reason recorded without a structure or a field can still be formatted.
  void Put(const char* text) noexcept {
    if (text != nullptr) Put(text, std::strlen(text));
  }
  // Digits grouped by three with commas.
  void Decimal(std::uint64_t value) noexcept {
    // Filled from the last digit to the first and then emitted backwards. The largest 64-bit value
    // has 20 digits and 6 commas, 26 characters, so 32 are enough.
    char digits[32];
    int count = 0;
    // The body runs before the test so that zero gives "0" and not an empty text; Hex does the
    // same.
    do {
      // Three digits and a comma make a group of four, so index 3, 7, 11 and so on takes a comma.
      // For 1234567 the array becomes 765,432,1 and is emitted as 1,234,567. The comma is written
      // only when another digit follows, so 999 gets none.
      if (count % 4 == 3) digits[count++] = ',';
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Put(&digits[--count], 1);
  }
  // Writes upper-case digits without leading zeros: 0 gives 0x0 and 4096 gives 0x1000.
  void Hex(std::uint64_t value) noexcept {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    // Sixteen digits of four bits each cover a 64-bit value exactly.
    char digits[16];
    int count = 0;
    do {
      digits[count++] = HEX_DIGITS[value & 0xF];
      value >>= 4;
    } while (value != 0);
    Put("0x", 2);
    while (count > 0) Put(&digits[--count], 1);
  }
  // Shows a file position both ways, for example 4096 as "0x1000 (4,096)".
  void Offset(std::uint64_t value) noexcept {
    Hex(value);
    Put(" (", 2);
    Decimal(value);
    Put(")", 1);
  }
  // Picks the notation by the form the table row gives to the slot, not by the value itself.
  void Number(std::int64_t value, ValueForm form) noexcept {
    if (form == ValueForm::OFFSET) return Offset(static_cast<std::uint64_t>(value));
    if (form == ValueForm::SIGNED && value < 0) {
      Put("-", 1);
      // Negating after the conversion to unsigned is defined for every input. The smallest int64_t
      // has no positive counterpart, so negating it as a signed number would overflow; here it
      // gives 9,223,372,036,854,775,808.
      Decimal(0 - static_cast<std::uint64_t>(value));
      return;
    }
    // Serves COUNT and the non-negative SIGNED values. A negative value under COUNT would print as
    // a huge number, -1 as 18,446,744,073,709,551,615, so a slot that can be negative needs the
    // SIGNED form in its row.
    Decimal(static_cast<std::uint64_t>(value));
  }
  // Has to be called last, as Put leaves the text without a NUL. The index is in range because Put
  // keeps used_ below size_. The answer is the length without the NUL, and after a cut it is the
  // length of what was kept.
  [[nodiscard]] std::size_t Finish() noexcept {
    if (size_ > 0) out_[used_] = '\0';
    return used_;
  }

 private:
  char* out_;
  std::size_t size_;
  // Bytes written so far, and the place of the next one; below size_ whenever size_ is not 0.
  std::size_t used_ = 0;
  // Set at the first character that does not fit and not cleared again.
  bool full_ = false;
};

// The field with the structure it belongs to, or whichever of the two the reason names.
void PutWhat(TextOut& text, const Reason& reason) noexcept {
  // With both names present the text reads "field (structure)".
  if (reason.field != nullptr && reason.structure != nullptr) {
    text.Put(reason.field);
    text.Put(" (");
    text.Put(reason.structure);
    text.Put(")");
    return;
  }
  // When both are null, Put receives null and the placeholder vanishes from the sentence.
  text.Put(reason.field != nullptr ? reason.field : reason.structure);
}

// Writes the value for one placeholder. The name points into the template between the braces and
// has no NUL after it, so it is usable only together with its length. A name that matches no
// branch writes nothing, and since the caller skips the braces too, a misspelled placeholder
// disappears from the message without notice.
void PutPlaceholder(TextOut& text, const Reason& reason, const ReasonRow& row, const char* name,
                    std::size_t length) noexcept {
  // Compares the lengths first, so a name that is only the beginning of a known word does not
  // match, and memcmp stays within both texts.
  const auto is = [name, length](const char* word) {
    return std::strlen(word) == length && std::memcmp(name, word, length) == 0;
  };
  if (is("structure")) {
    text.Put(reason.structure);
  } else if (is("field")) {
    text.Put(reason.field);
  } else if (is("what")) {
    PutWhat(text, reason);
  } else if (is("offset")) {
    text.Offset(reason.offset);
  } else if (is("size")) {
    text.Decimal(reason.size);
  } else if (is("0") || is("1")) {
    // The digit is both the placeholder's name and the slot number. A third value would need its
    // own case here and in IsOne besides a larger REASON_VALUES.
    const int index = name[0] - '0';
    text.Number(reason.values[index], row.valueForms[index]);
  }
}

// Whether the placeholder stands for a count of exactly one.
bool IsOne(const Reason& reason, const ReasonRow& row, const char* name,
           std::size_t length) noexcept {
  // The name has no NUL behind it, hence the length test and memcmp instead of strcmp.
  if (length == 4 && std::memcmp(name, "size", 4) == 0) return reason.size == 1;
  if (length != 1 || (name[0] != '0' && name[0] != '1')) return false;
  const int index = name[0] - '0';
  // An offset of 1 is a position and prints as "0x1 (1)", so it must not turn the word after it
  // into the singular.
  return row.valueForms[index] != ValueForm::OFFSET && reason.values[index] == 1;
}

}  // namespace

// Expands the template of a reason into the caller's buffer. It walks the template by character,
// copies the plain text between placeholders in runs and lets PutPlaceholder write the values. For
// larger-than-file with size 1, offset 18 and file end 18, the English text ends "needs 1 byte
// from 0x12 (18), but the file ends at 0x12 (18)". The answer is the length written, without the
// NUL.
std::size_t FormatReason(const Reason& reason, std::uint32_t language, char* out,
                         std::size_t outSize) noexcept {
  // With no buffer or no room there is not even a place for the NUL, so nothing is written.
  if (out == nullptr || outSize == 0) return 0;
  const ReasonRow& row = RowOf(reason.id);
  // Any value other than LANGUAGE_ENGLISH takes the Japanese text, the same fallback that
  // SelectLanguage uses.
  const char* at = language == LANGUAGE_ENGLISH ? row.english : row.japanese;
  TextOut text(out, outSize);
  // Placeholders are found at character starts only: a Japanese character's second byte may be a
  // brace.
  const char* run = at;
  while (*at != '\0') {
    // The test of the second byte keeps a lead byte at the very end of a template from carrying
    // the walk past the NUL.
    if (IsLeadByte(static_cast<unsigned char>(*at)) && at[1] != '\0') {
      at += 2;
      continue;
    }
    // A brace with no closing partner after it stays ordinary text and is copied with its run.
    const char* close = *at == '{' ? std::strchr(at, '}') : nullptr;
    if (close == nullptr) {
      ++at;
      continue;
    }
    // The text before the placeholder must go out before the value does, or the sentence would
    // lose its order. The run is empty when two placeholders touch or the template begins with
    // one.
    text.Put(run, static_cast<std::size_t>(at - run));
    // Counts only what lies between the braces: in "{size}" the closing brace is 5 bytes after the
    // opening one, so the length is 4. Once at has moved behind the closing brace, going back by
    // this length and one more finds the name again for the test for one.
    const std::size_t nameLength = static_cast<std::size_t>(close - at - 1);
    PutPlaceholder(text, reason, row, at + 1, nameLength);
    at = close + 1;
    // English says "1 byte": a count of one before " bytes" takes the singular.
    if (language == LANGUAGE_ENGLISH && IsOne(reason, row, at - nameLength - 1, nameLength) &&
        std::strncmp(at, " bytes", 6) == 0) {
      // Only a " bytes" directly behind the value is replaced, so "{size} bytes long" becomes "1
      // byte long", while a count followed by another word is left alone.
      text.Put(" byte", 5);
      // Steps over the plural in the template, so that the next run does not copy it as well.
      at += 6;
    }
    // The next run starts behind the placeholder, and behind the replaced word if there was one.
    run = at;
  }
  // Writes what follows the last placeholder, or the whole template when it has none.
  text.Put(run, static_cast<std::size_t>(at - run));
  return text.Finish();
}

// The name is the same in both languages and points to static text, so the caller neither frees it
// nor has to copy it. An id outside the table gives "none".
const char* ReasonName(ReasonId id) noexcept {
  return RowOf(id).name;
}

// Null means either an index out of range or a slot this reason does not use, so a caller can go
// through the indexes and skip the nulls.
const char* ReasonValueName(ReasonId id, int index) noexcept {
  if (index < 0 || index >= REASON_VALUES) return nullptr;
  return RowOf(id).valueNames[index];
}

// Derived from the English template instead of a flag of its own: read-failed mentions {offset}
// and answers true, file-empty does not and answers false. An id outside the table reads as the
// "none" row and answers false.
bool ReasonHasPlace(ReasonId id) noexcept {
  return std::strstr(RowOf(id).english, "{offset}") != nullptr;
}

// COUNT is the answer for an index out of range and also for an unused slot; ReasonValueName tells
// a real count from either of them.
ValueForm ReasonValueForm(ReasonId id, int index) noexcept {
  if (index < 0 || index >= REASON_VALUES) return ValueForm::COUNT;
  return RowOf(id).valueForms[index];
}

}  // namespace zda
