/*
 * Reads severity settings from single texts or a whole rules file and applies them to findings.
 * TakeRulesFile strips each line and hands it to TakeRuleSetting, so both sources obey one syntax
 * and give the same reasons for a refusal. Ids are checked against CheckRules() on the way in, and
 * WeighFindings then looks findings up by id alone. An empty string from either Take function
 * means success.
 */
#include "rule_settings.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "rules.h"

namespace zda::dump {

namespace {

constexpr std::pair<std::string_view, RuleLevel> LEVELS[] = {{"ignore", RuleLevel::IGNORE},
                                                             {"info", RuleLevel::INFO},
                                                             {"warn", RuleLevel::WARN},
                                                             {"fail", RuleLevel::FAIL}};

// The carriage return counts as white space so that files with CRLF line ends read the same.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Built by appending: GCC 12 warns of a "\"" + std::string(...) it inlines (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

bool IsRuleId(std::string_view id) {
  const auto rules = CheckRules();
  return std::any_of(rules.begin(), rules.end(), [id](const Rule& rule) { return id == rule.id; });
}

// Letters added, removed or changed to make one text the other (Levenshtein).
std::size_t EditDistance(std::string_view from, std::string_view to) {
  // One row of the distance table is enough: row[j] is the distance from the letters of from taken
  // so far to the first j of to, and diagonal keeps the value row[j - 1] had before this pass.
  // From "ab" to "b" the row goes 0 1, then 1 1, then 2 1: distance 1.
  std::vector<std::size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0u : 1u)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

}  // namespace

std::string_view RuleLevelName(RuleLevel level) {
  for (const auto& [name, each] : LEVELS) {
    if (each == level) return name;
  }
  return "fail";
}

std::string NearestRuleId(std::string_view id) {
  std::string nearest;
  // Pairs compare their first part first and false sorts before true, so an id that holds the text
  // beats the closest by letters. The start value loses to any rule, and the strict comparison
  // keeps the earlier rule on a tie.
  std::pair<bool, std::size_t> best{true, std::string_view::npos};
  for (const Rule& rule : CheckRules()) {
    // An id cut short or a part of one ("ras-depth") is nearest to the ids that hold it whole;
    // the others are as near as the letters to change.
    const std::string_view ruleId = rule.id;
    const bool holds = ruleId.find(id) != std::string_view::npos;
    const std::pair<bool, std::size_t> distance{
        !holds, holds ? ruleId.size() - id.size() : EditDistance(id, ruleId)};
    if (distance < best) {
      best = distance;
      nearest = rule.id;
    }
  }
  return nearest;
}

std::string TakeRuleSetting(std::string_view text, RuleSettings* settings) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return Quoted(text) + " is not ID=SEVERITY";
  }
  const std::string_view id = Trimmed(text.substr(0, equals));
  const std::string_view level = Trimmed(text.substr(equals + 1));
  if (!IsRuleId(id)) {
    return Quoted(id) + " is no rule id (the nearest is " + NearestRuleId(id) + ")";
  }
  for (const auto& [name, each] : LEVELS) {
    // The match is exact, so "Warn" is refused; a later setting of the same id replaces the
    // earlier one.
    if (name == level) {
      (*settings)[std::string(id)] = each;
      return {};
    }
  }
  return Quoted(level) + " is no severity: ignore, info, warn or fail";
}

std::string TakeRulesFile(std::string_view text, std::string_view name, RuleSettings* settings) {
  std::size_t number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number in a reason is the line's place in
    // the file.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // Lines taken before the refused one stay in settings.
    const std::string reason = TakeRuleSetting(line, settings);
    if (!reason.empty()) return std::string(name) + ":" + std::to_string(number) + ": " + reason;
  }
  return {};
}

std::vector<Finding> WeighFindings(const RuleSettings& settings, std::vector<Finding> findings) {
  if (settings.empty()) return findings;
  std::vector<Finding> weighed;
  weighed.reserve(findings.size());
  for (Finding& finding : findings) {
    const auto set = settings.find(finding.id);
    if (set == settings.end()) {
      weighed.push_back(std::move(finding));
      continue;
    }
    if (set->second == RuleLevel::IGNORE) continue;
    const Severity severity = set->second == RuleLevel::INFO   ? Severity::INFO
                              : set->second == RuleLevel::WARN ? Severity::WARN
                                                               : Severity::FAIL;
    // defaultSeverity is set only when the severity really changes, and has to be saved before the
    // new one overwrites it.
    if (severity != finding.severity) {
      finding.defaultSeverity = finding.severity;
      finding.severity = severity;
    }
    weighed.push_back(std::move(finding));
  }
  return weighed;
}

}  // namespace zda::dump
