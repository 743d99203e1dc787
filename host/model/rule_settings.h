// The severities a project sets for the rules of --check, over the ones the rules come with:
// "--rule ID=SEVERITY" on the command line, or the lines "id = severity" of a file kept in the
// project's repository. A rule set to ignore is not reported at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

namespace zda::dump {

enum class RuleLevel : std::uint8_t { IGNORE, INFO, WARN, FAIL };

std::string_view RuleLevelName(RuleLevel level);

// The rules whose severity a run changes, by id; a rule not named keeps its own.
using RuleSettings = std::map<std::string, RuleLevel, std::less<>>;

// Takes "ID=SEVERITY" (spaces around either part allowed) into settings; the reason it cannot,
// empty when it could. An id that is no rule's is refused with the nearest rule id.
std::string TakeRuleSetting(std::string_view text, RuleSettings* settings);

// Takes the lines of a rules file ("id = severity", "#" to the line end a comment, blank lines
// skipped); the first line that cannot be taken is named "name:line: reason".
std::string TakeRulesFile(std::string_view text, std::string_view name, RuleSettings* settings);

// The rule id closest to a text that is none (fewest letters added, removed or changed).
std::string NearestRuleId(std::string_view id);

// The findings as the settings weigh them: the ignored ones dropped, the others at their set
// severity, with the one they came with kept in defaultSeverity.
std::vector<Finding> WeighFindings(const RuleSettings& settings, std::vector<Finding> findings);

}  // namespace zda::dump
