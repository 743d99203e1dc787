/*
 * Wraps a loaded plug-in so that callers deal in C++ values instead of exports and raw blocks.
 * Load resolves the required functions before it hands out an object, so the other methods call
 * their pointers unchecked. Analyze passes the blocks it receives to TakeBlock and TakeReport,
 * which copy the contents out through the local-memory functions. Texts go through TextAt, which
 * bounds them by their buffer.
 */
#include "plugin.h"

#include <array>
#include <cstring>

#include "host/system/arguments.h"

namespace zda::dump {

namespace {

// Looks up one export and stores it with the caller's function type; missing is written only on
// failure.
template <typename Function>
bool Resolve(void* library, const char* name, Function* out, std::string* missing) {
  void* symbol = FindExport(library, name);
  if (symbol == nullptr) {
    *missing = name;
    return false;
  }
  *out = reinterpret_cast<Function>(symbol);
  return true;
}

// A NUL-terminated text of a host buffer, never read past the buffer's end.
std::string TextAt(const char* buffer, std::size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const std::filesystem::path& file, std::string* reason) {
  void* library = OpenLibrary(file, reason);
  if (library == nullptr) return nullptr;
  std::unique_ptr<Plugin> plugin(new Plugin());
  // Stored before the exports are resolved, so that the early return below closes the library
  // through the destructor.
  plugin->library_ = library;
  std::string missing;
  // The chain stops at the first failure, so missing holds the name of that export.
  const bool complete =
      Resolve(library, "ZDA_GetHeadAnalyzedData", &plugin->getHeadAnalyzedData_, &missing) &&
      Resolve(library, "ZDA_GetLastErrMsg", &plugin->getLastErrMsg_, &missing) &&
      Resolve(library, "ZDA_GetPluginInfo", &plugin->getPluginInfo_, &missing) &&
      Resolve(library, "ZDA_IsSupported", &plugin->isSupported_, &missing) &&
      Resolve(library, "ZDA_SetLanguage", &plugin->setLanguage_, &missing) &&
      FindLocalMemory(library, &plugin->memory_, &missing);
  if (!complete) {
    *reason = "not a ZDA plug-in: no export named " + missing;
    return nullptr;
  }
  return plugin;
}

// Unloading invalidates the resolved function pointers; results already returned are copies and
// stay usable.
Plugin::~Plugin() {
  CloseLibrary(library_);
}

void Plugin::SetLanguage(std::uint32_t language) {
  language_ = language;
  setLanguage_(language);
}

std::uint32_t Plugin::IsSupported(const std::string& path) {
  return isSupported_(PluginFileName(path).c_str(), 1, 0);
}

// Without wantReport the plug-in gets a null pointer for the report, the handle stays null and
// TakeReport yields nullopt.
Analysis Plugin::Analyze(const std::string& path, bool wantReport) {
  Analysis analysis;
  LocalHandle data = nullptr;
  LocalHandle report = nullptr;
  const std::string name = PluginFileName(path);
  const std::uint32_t size =
      getHeadAnalyzedData_(name.c_str(), &data, nullptr, 0, 0, wantReport ? &report : nullptr);
  if (size == 0) {
    // A failed analysis hands over no block; free whatever a faulty plug-in left anyway.
    memory_.free(data);
    memory_.free(report);
    std::array<char, MESSAGE_BUFFER_SIZE> message{};
    getLastErrMsg_(message.data());
    analysis.message = TextAt(message.data(), message.size());
    return analysis;
  }
  // Success stays true even if the block turns out unusable, so a caller must look at blockProblem
  // too.
  analysis.success = true;
  analysis.report = TakeReport(report);
  if (auto block = TakeBlock(data, size)) {
    analysis.block = std::move(*block);
  } else {
    // TakeBlock leaves a refused block unfreed, so its size can still be asked here before it is
    // released. An announced 500 bytes with 300 held ends up in this branch.
    analysis.blockProblem = "the plug-in announced a block of " + std::to_string(size) +
                            " bytes but handed over " + std::to_string(memory_.size(data)) +
                            " bytes";
    memory_.free(data);
  }
  return analysis;
}

std::optional<std::vector<std::uint8_t>> Plugin::TakeBlock(LocalHandle block, std::uint32_t size) {
  if (block == nullptr || memory_.size(block) < size) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(memory_.lock(block));
  if (bytes == nullptr) return std::nullopt;
  // Copies the announced size, not the block's own, which may be larger.
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  memory_.unlock(block);
  memory_.free(block);
  return copy;
}

// Unlike TakeBlock, this frees a non-null block even when locking fails. The text ends at the
// first NUL or at the block's size.
std::optional<std::string> Plugin::TakeReport(LocalHandle block) {
  if (block == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (const auto* bytes = static_cast<const char*>(memory_.lock(block))) {
    text = TextAt(bytes, memory_.size(block));
    memory_.unlock(block);
  }
  memory_.free(block);
  return text;
}

PluginInfo Plugin::Info() {
  namespace api = plugin_interface;
  std::array<char, PLUGIN_INFO_SIZE> record{};
  // The record is bytes to the plug-in: a block of characters it writes its texts into.
  getPluginInfo_(reinterpret_cast<api::PluginInfo*>(record.data()));
  // Each text may fill its field up to the next field's offset without a NUL; offsets 16 and 48
  // would allow 32 characters.
  const auto text = [&](std::size_t offset, std::size_t end) {
    return TextAt(record.data() + offset, end - offset);
  };
  return {text(api::INFO_ID_OFFSET, api::INFO_KEY_OFFSET),
          text(api::INFO_KEY_OFFSET, api::INFO_VERSION_OFFSET),
          text(api::INFO_VERSION_OFFSET, api::INFO_FILTER_OFFSET),
          text(api::INFO_FILTER_OFFSET, api::INFO_PATTERNS_OFFSET),
          text(api::INFO_PATTERNS_OFFSET, PLUGIN_INFO_SIZE)};
}

}  // namespace zda::dump
