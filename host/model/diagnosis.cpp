/*
 * Runs the linked analysis on a file, keeps its failure only if its message matches the one the
 * plug-in gave, and turns the result into text and values for the views. Diagnose fills in the
 * failure, the partial block, the message and the reason, and leaves cause, walked and tgaLook
 * empty. Hint and DiagnosisText read those fields when they are set, so they must be called after
 * whatever sets them.
 */
#include "diagnosis.h"

#include <cstring>

#include "host/system/shell_word.h"
#include "host/system/text_encoding.h"
#include "platform/platform.h"
#include "plugin/diagnosis.h"
#include "plugin/messages.h"
#include "plugin/reasons.h"

namespace zda::dump {

namespace {

// The bytes of a block of the linked analysis, freed afterwards.
std::vector<std::uint8_t> TakeLinkedBlock(HLOCAL block, std::uint32_t size) {
  // Takes ownership of the handle: a null one gives an empty vector, and one that cannot be locked
  // also gives an empty vector but is still freed. The bytes are copied before the unlock, as the
  // pointer is good only while the block is locked.
  std::vector<std::uint8_t> bytes;
  if (block == nullptr) return bytes;
  const auto* data = static_cast<const std::uint8_t*>(LocalLock(block));
  if (data != nullptr) bytes.assign(data, data + size);
  LocalUnlock(block);
  LocalFree(block);
  return bytes;
}

}  // namespace

std::optional<Diagnosis> Diagnose(const std::string& pluginPath, std::uint32_t language,
                                  const std::string& pluginMessage) {
  HLOCAL block = nullptr;
  std::uint32_t size = 0;
  const Status status = DiagnoseFile(pluginPath.c_str(), &block, &size);
  Diagnosis diagnosis;
  // Taken before the status is looked at, so the block is freed on success as well as on failure.
  diagnosis.partialBlock = TakeLinkedBlock(block, size);
  if (status.ok()) return std::nullopt;
  diagnosis.failure = status.failure();
  (void)SelectLanguage(language);
  const std::int32_t code = diagnosis.failure.code;
  // The code alone does not pick the text; the table it belongs to does too. These calls take no
  // language, so the selection has to come before them.
  diagnosis.message = diagnosis.failure.table == MessageTable::STREAM ? StreamMessageText(code)
                                                                      : PluginMessageText(code);
  // Compares wording, not codes, so pluginMessage must be in the same language and code page as
  // the text looked up here.
  if (diagnosis.message != pluginMessage) return std::nullopt;
  char text[512];
  const std::size_t length = FormatReason(diagnosis.failure.reason, language, text, sizeof text);
  diagnosis.text.assign(text, length);
  return diagnosis;
}

// With a footer the hint rests on that alone; otherwise it quotes the header, such as "image type
// 2, 640 x 480, 24 bits a pixel". Any language but English gets the Japanese text.
std::string Hint(const Diagnosis& diagnosis, const std::string& argument, std::uint32_t language) {
  if (!diagnosis.tgaLook) return {};
  const TgaLook& look = *diagnosis.tgaLook;
  const std::string shape = std::to_string(look.width) + " x " + std::to_string(look.height);
  const bool fromStdin = argument == "-";
  // Standard input has no file name to repeat, so the command supplies one with --name; a real
  // path goes through ShellWord before it joins the command line.
  const std::string command =
      fromStdin ? "zda-dump --name NAME.tga -" : "zda-dump --as tga " + ShellWord(argument);
  if (language == LANGUAGE_ENGLISH) {
    const std::string what = look.footer
                                 ? "it ends in a TGA 2.0 footer"
                                 : "its first 18 bytes read as a TGA header (image type " +
                                       std::to_string(look.imageType) + ", " + shape + ", " +
                                       std::to_string(look.pixelDepth) + " bits a pixel)";
    return what + "; " + command + " analyses it as a TGA file";
  }
  const std::string what = look.footer
                               ? "TGA 2.0 のフッターで終わっています"
                               : "先頭 18 バイトは TGA のヘッダーとして読めます（画像タイプ " +
                                     std::to_string(look.imageType) + "、" + shape + "、" +
                                     std::to_string(look.pixelDepth) + " ビット/ピクセル）";
  return what + "。" + command + " で TGA ファイルとして解析できます";
}

std::string DiagnosisText(const Diagnosis& diagnosis, std::uint32_t language) {
  // Only the reason is in code page 932; the cause is already UTF-8 and must not be converted
  // again.
  std::string text = Cp932ToUtf8Lossy(diagnosis.text);
  if (diagnosis.cause.empty()) return text;
  return text + (language == LANGUAGE_ENGLISH ? "; " : "。") + diagnosis.cause;
}

std::vector<ReasonValue> ReasonValues(const Reason& reason) {
  std::vector<ReasonValue> values;
  for (int i = 0; i < REASON_VALUES; ++i) {
    const char* name = ReasonValueName(reason.id, i);
    // An unnamed slot is skipped without ending the loop, so later named ones still appear. The
    // index ties together name, value and form.
    if (name == nullptr) continue;
    values.push_back({name, reason.values[i], ReasonValueForm(reason.id, i) == ValueForm::OFFSET});
  }
  return values;
}

std::string ReasonKindName(const Reason& reason) {
  return ReasonName(reason.id);
}

bool ReasonHasPlace(const Reason& reason) {
  // The qualifier selects the outer function, which takes the id, over the one defined here.
  return zda::ReasonHasPlace(reason.id);
}

}  // namespace zda::dump
