// The plug-in as zda-dump uses it: loaded from its file, reached only through its exports, and
// owning the blocks it hands over until they are copied and freed here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library.h"
#include "plugin_api.h"

namespace zda::dump {

struct PluginInfo {
  std::string id;  // the texts as the plug-in wrote them (ANSI code page)
  std::string key;
  std::string versionText;
  std::string filterDescription;
  std::string filePatterns;
};

// What one call of ZDA_GetHeadAnalyzedData handed back.
struct Analysis {
  bool success = false;               // the plug-in returned a block
  std::string message;                // ZDA_GetLastErrMsg after a failure (code page 932)
  std::vector<std::uint8_t> block;    // the analysed-data block
  std::optional<std::string> report;  // the report text without its NUL, when one was made
  std::string blockProblem;  // set when the block did not hold the size the plug-in announced
};

class Plugin {
 public:
  // The plug-in, or null with the reason it cannot be used (the loader's, or a missing export).
  static std::unique_ptr<Plugin> Load(const std::filesystem::path& file, std::string* reason);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  void SetLanguage(std::uint32_t language);
  // The language of the last SetLanguage (Japanese until then, as in the plug-in).
  std::uint32_t Language() const { return language_; }
  // path as given on the command line (PluginFileName makes the plug-in's form of it).
  std::uint32_t IsSupported(const std::string& path);
  Analysis Analyze(const std::string& path, bool wantReport);
  PluginInfo Info();

 private:
  Plugin() = default;
  // The bytes of a block, freed afterwards; nullopt when it holds fewer than size bytes.
  std::optional<std::vector<std::uint8_t>> TakeBlock(LocalHandle block, std::uint32_t size);
  std::optional<std::string> TakeReport(LocalHandle block);

  void* library_ = nullptr;
  std::uint32_t language_ = LANGUAGE_JAPANESE;
  GetHeadAnalyzedDataFn getHeadAnalyzedData_ = nullptr;
  GetLastErrMsgFn getLastErrMsg_ = nullptr;
  GetPluginInfoFn getPluginInfo_ = nullptr;
  IsSupportedFn isSupported_ = nullptr;
  SetLanguageFn setLanguage_ = nullptr;
  LocalMemory memory_;
};

}  // namespace zda::dump
