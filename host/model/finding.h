// What a rule of --check finds in a file, or why the file failed: the stable id scripts match
// on, how much it weighs, its words and the bytes it concerns. The views show the same findings
// as --check, beside the items they concern.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zda::dump {

// info is listed but leaves a file ok; warn makes it warn; fail is the analysis's own failure, or a
// finding that common readers refuse the file for.
enum class Severity : std::uint8_t { INFO, WARN, FAIL };

std::string_view SeverityName(Severity severity);

struct Finding {
  std::string id;
  Severity severity = Severity::WARN;
  std::string text;  // English for the rules; the reason in the chosen language for a failure
  std::optional<std::uint64_t> offset;  // the first byte concerned, when the finding has one
  std::uint64_t size = 0;               // bytes from offset (0: a place, not a range)
  // The rule's own severity, when the run's rule settings changed it.
  std::optional<Severity> defaultSeverity;
};

}  // namespace zda::dump
