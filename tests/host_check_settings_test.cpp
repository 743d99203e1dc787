// zda-dump --check as a CI job or a project's policy runs it: only the lines that need a person
// (--quiet, --only), the rules weighed as the project sets them (--rule, --rules, through the
// workers), and the names that must stay well-formed in the JUnit report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/model/rule_settings.h"
#include "host/views/junit_report.h"
#include "support/run_program.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;
using dump::RuleLevel;
using dump::RuleSettings;

// No footer: tga-no-footer, of severity info.
Bytes OldTga() {
  // The same 2 by 2, 24-bit header sizes the pixel data, so the two agree and the file simply ends
  // after the last pixel byte.
  TgaBuilder tga(TrueColorHeader(2, 2, 24));
  tga.Append(UncompressedPixels(TrueColorHeader(2, 2, 24)));
  return tga.bytes();
}

// Runs the tool with the language fixed, so the compared words do not depend on the machine's
// locale, and with two workers, so settings must cross to them. The status, output and error text
// come back together for the caller to check.
Outcome Check(std::vector<std::string> args) {
  args.insert(args.begin(), {"--check", "--lang", "en", "-j", "2"});
  return RunProgram(ZDA_DUMP_FILE, std::move(args));
}

// Every line up to its first space or comma: the verdicts, then the summary's count of files
// (a JSON line's first key).
std::vector<std::string> FirstWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With no space or comma, find_first_of gives npos and substr keeps the whole line. A JSON
    // line is cut at its first comma, leaving {"position":2 with the value still attached.
    words.push_back(line.substr(0, line.find_first_of(" ,")));
  }
  return words;
}

// Each test gets a new fixture and so its own files. dir_ must stay the first member: members are
// initialised in declaration order, and the paths below are made by writing into it.
class HostCheckSettingsTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string sound_ = dir_.Write("sound.tga", SoundTga());
  const std::string old_ = dir_.Write("old.tga", OldTga());
  const std::string odd_ = dir_.Write("odd.tga", OddTga());
  const std::string short_ = dir_.Write("short.tga", ShortTga());
};

TEST_F(HostCheckSettingsTest, WritesOnlyTheVerdictsAskedForThenTheSummary) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> words;
  };
  const std::vector<Row> rows = {
      {{}, {"ok", "ok", "warn", "fail", "4"}},
      {{"--quiet"}, {"warn", "fail", "4"}},
      {{"--only", "ok"}, {"ok", "ok", "4"}},
      {{"--only", "fail,ok"}, {"ok", "ok", "fail", "4"}},
      {{"--only", "warn", "--json"}, {"{\"position\":2", "{\"summary\":{\"files\":4"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // The expected words follow this order: ok, ok, warn, fail, even with two workers. Positions
    // count from 0 and include verdicts left unprinted, so odd_ is 2 although it is the only file
    // line in its row.
    args.insert(args.end(), {sound_, old_, odd_, short_});
    const Outcome run = Check(args);
    // The status is 1 in each row, even where --only leaves the fail out: filtering changes what
    // is printed, not how the run is judged or how many files the summary counts.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(FirstWords(run.out), row.words) << run.out;
  }
}

TEST_F(HostCheckSettingsTest, RefusesSettingsItCannotTake) {
  const std::string policy = dir_.Write("policy.conf", {'#', '\n', 'x', ' ', '=', ' ', 'w', '\n'});
  struct Row {
    std::vector<std::string> args;
    std::string said;
  };
  // These rows go straight to RunProgram because some must lack --check, which the Check helper
  // would add.
  const std::vector<Row> rows = {
      {{"--check", "--only", "ok,bad"}, "--only takes a comma list of ok, warn and fail"},
      {{"--check", "--only", ""}, "--only takes a comma list"},
      {{"--check", "--quiet", "--only", "ok"}, "--quiet excludes --only"},
      {{"--quiet"}, "--quiet requires --check"},
      {{"--rule", "tga-no-footer=warn"}, "--rule requires --check"},
      {{"--format", "github"}, "--format requires --check"},
      {{"--check", "--format", "jenkins"}, "--format"},
      {{"--check", "--format", "github", "--json"}, "excludes"},
      {{"--check", "--rule", "tga-no-foter=warn"},
       "--rule: \"tga-no-foter\" is no rule id (the nearest is tga-no-footer)"},
      {{"--check", "--rule", "tga-no-footer=loud"}, "\"loud\" is no severity"},
      {{"--check", "--rule", "tga-no-footer"}, "is not ID=SEVERITY"},
      {{"--check", "--rules", policy},
       "--rules: " + policy + ":2: \"x\" is no rule id (the nearest is "},
      {{"--check", "--rules", policy + ".missing"}, "--rules: cannot read " + policy},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back(sound_);
    const Outcome run = RunProgram(ZDA_DUMP_FILE, args);
    // Status 2 marks refused settings, apart from the 1 of a failing verdict. The file passed is a
    // sound one, so the status cannot come from its contents, and the empty output shows that
    // nothing was judged first.
    EXPECT_EQ(run.status, 2) << row.args.back();
    EXPECT_EQ(run.out, "") << row.args.back();
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
  }
}

// The workers judge the files: the settings reach them, and a changed severity changes the
// verdict and the exit status as the rules' own severities do.
TEST_F(HostCheckSettingsTest, WeighsTheRulesAsTheProjectSetsThem) {
  // The text mixes a comment line, a blank line, indentation, a trailing comment and an equals
  // sign without spaces, so reading it also exercises the parser through the real program.
  const std::string text =
      "# our policy\n\n  tga-no-footer = warn   # we want 2.0 files\n"
      "tga-image-type-undefined=fail\n";
  const std::string policy = dir_.Write("policy.conf", Bytes(text.begin(), text.end()));
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> words;
    int status;
  };
  // short_ is left out because its fail would force status 1 in every row. In the last row the
  // file asks for warn on old_ but the command line's ignore makes it ok, while odd_ still fails
  // by the file's other rule.
  const std::vector<Row> rows = {
      {{"--rule", "tga-image-type-undefined=ignore"}, {"ok", "ok", "ok", "3"}, 0},
      {{"--rule", "tga-image-type-undefined=info"}, {"ok", "ok", "ok", "3"}, 0},
      {{"--rule", "tga-no-footer=warn", "--fail-on", "warn"}, {"ok", "warn", "warn", "3"}, 1},
      {{"--rules", policy}, {"ok", "warn", "fail", "3"}, 1},
      // The command line wins over the file, wherever it stands.
      {{"--rule", "tga-no-footer=ignore", "--rules", policy}, {"ok", "ok", "fail", "3"}, 1},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {sound_, old_, odd_});
    const Outcome run = Check(args);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_EQ(FirstWords(run.out), row.words) << run.out;
  }
  const Outcome json = Check({"--json", "--rules", policy, old_, odd_});
  std::istringstream lines(json.out);
  std::string line;
  // The lines are read in sequence: old_, odd_, then the summary. The assertion stops the test if
  // one is absent, before parse could throw on an empty string.
  ASSERT_TRUE(std::getline(lines, line));
  const Json old = Json::parse(line);
  EXPECT_EQ(old["verdict"], "warn");
  EXPECT_EQ(old["reasons"][0]["severity"], "warn");
  EXPECT_EQ(old["reasons"][0]["defaultSeverity"], "info");
  ASSERT_TRUE(std::getline(lines, line));
  // The policy raises this rule to fail, yet the line still reports the rule's own warn.
  EXPECT_EQ(Json::parse(line)["reasons"][0]["defaultSeverity"], "warn");
  ASSERT_TRUE(std::getline(lines, line));
  // The JSON library turns a list of pairs that each start with a string into an object, so this
  // compares keys and values, not an array.
  EXPECT_EQ(Json::parse(line)["summary"]["rules"],
            Json({{"tga-image-type-undefined", "fail"}, {"tga-no-footer", "warn"}}));
  // Without settings the lines are as they ever were: no key of the settings.
  const Outcome plain = Check({"--json", old_});
  EXPECT_EQ(plain.out.find("defaultSeverity"), std::string::npos);
  EXPECT_EQ(plain.out.find("\"rules\""), std::string::npos);
}

TEST(RuleSettings, TakesTheLinesOfARulesFile) {
  RuleSettings settings;
  // An empty string means success. The input covers CRLF endings, a line holding only a tab, and a
  // last line without a newline.
  EXPECT_EQ(dump::TakeRulesFile("# policy\r\n\r\ntga-no-footer=ignore\n  trailing-data =  fail "
                                "# a comment\n\t\ncoverage-gap = info",
                                "p.conf", &settings),
            "");
  EXPECT_EQ(settings, (RuleSettings{{"coverage-gap", RuleLevel::INFO},
                                    {"tga-no-footer", RuleLevel::IGNORE},
                                    {"trailing-data", RuleLevel::FAIL}}));
  EXPECT_EQ(
      dump::TakeRulesFile("trailing-data = warn\n\ntrailing-dat = warn\n", "p.conf", &settings),
      "p.conf:3: \"trailing-dat\" is no rule id (the nearest is trailing-data)");
  EXPECT_EQ(dump::TakeRulesFile("coverage-gap warn\n", "p.conf", &settings),
            "p.conf:1: \"coverage-gap warn\" is not ID=SEVERITY");
  EXPECT_EQ(dump::NearestRuleId("tga-alpha-unsed"), "tga-alpha-unused");
  // The nearest id may be far off: here the ten characters of "-undefined" are missing, and a
  // suggestion is still made.
  EXPECT_EQ(dump::NearestRuleId("ras-depth"), "ras-depth-undefined");
}

TEST(RuleSettings, WeighsFindingsAndKeepsTheirOwnSeverity) {
  const auto finding = [](const char* id, dump::Severity severity) {
    dump::Finding made;
    made.id = id;
    made.severity = severity;
    return made;
  };
  const RuleSettings settings = {{"tga-no-footer", RuleLevel::IGNORE},
                                 {"trailing-data", RuleLevel::FAIL},
                                 {"coverage-gap", RuleLevel::WARN}};
  const std::vector<dump::Finding> weighed =
      dump::WeighFindings(settings, {finding("tga-no-footer", dump::Severity::INFO),
                                     finding("trailing-data", dump::Severity::WARN),
                                     finding("coverage-gap", dump::Severity::WARN),
                                     finding("unknown-data", dump::Severity::WARN)});
  // The ignored finding is dropped and the others keep their order, so index 0 is trailing-data.
  // The size is asserted first because the lines below index the vector.
  ASSERT_EQ(weighed.size(), 3u);
  EXPECT_EQ(weighed[0].severity, dump::Severity::FAIL);
  EXPECT_EQ(weighed[0].defaultSeverity, dump::Severity::WARN);
  EXPECT_EQ(weighed[1].severity, dump::Severity::WARN);
  EXPECT_FALSE(weighed[1].defaultSeverity);  // set to the severity it has: unchanged
  // unknown-data has no setting, so it passes through without a recorded default.
  EXPECT_FALSE(weighed[2].defaultSeverity);
}

TEST(JunitText, KeepsAnyNameWellFormed) {
  // Tab, LF and CR become references because a parser would otherwise turn them into spaces in an
  // attribute. XML 1.0 forbids NUL, ESC, U+FFFE and U+FFFF even as references, so they become
  // visible escapes. The lone FF byte is not UTF-8 and becomes U+FFFD. The explicit length 8 keeps
  // the string from ending at its NUL.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a.tga", "a.tga"},
      {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
      {"tab\tlf\ncr\r", "tab&#9;lf&#10;cr&#13;"},
      {std::string("nul\0esc\x1B", 8), "nul\\x00esc\\x1B"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\\uFFFE\\uFFFF"},
      {"日本.tga", "日本.tga"},
  };
  for (const auto& [name, text] : rows) EXPECT_EQ(dump::XmlText(name), text) << name;
}

}  // namespace
}  // namespace zda::test
