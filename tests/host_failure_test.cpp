// zda-dump on files the plug-in does not take as they are: a TGA file under another name, with
// the hint that says how to analyse it and --as tga that does; a file larger than the format's
// offsets reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_program.h"
#include "support/sample_files.h"
#include "support/temp_files.h"

namespace zda::test {
namespace {

using Json = nlohmann::json;

class HostFailureTest : public ::testing::Test {
 protected:
  // zda-dump with its temporary files in a folder of the test's own, so that none is left.
  Outcome Dump(std::vector<std::string> args) {
    return RunProgram(ZDA_DUMP_FILE, std::move(args), {"TMPDIR=" + temp_.Path().string()});
  }
  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(temp_.Path())) << "a temporary file was left";
  }

  TempDir dir_;
  TempDir temp_;
};

TEST_F(HostFailureTest, ATgaFileUnderAnotherNameGetsAHintAndAnalysesWithAsTga) {
  const Bytes tga = FullTga();
  const std::string targa = dir_.Write("photo.targa", tga);
  const std::string named = dir_.Write("photo.tga", tga);

  const Outcome refused = Dump({"--json", "--lang", "en", targa});
  EXPECT_EQ(refused.status, 1);
  const Json document = Json::parse(refused.out);
  EXPECT_EQ(document["diagnosis"]["reason"], "format-not-recognised");
  const std::string hint = document["diagnosis"]["hint"].get<std::string>();
  EXPECT_NE(hint.find("TGA 2.0 footer"), std::string::npos) << hint;
  EXPECT_NE(hint.find("zda-dump --as tga " + targa), std::string::npos) << hint;
  const Outcome tree = Dump({"--lang", "en", targa});
  EXPECT_NE(tree.out.find("hint: "), std::string::npos) << tree.out;

  // Under --as tga the plug-in sees photo.tga: the very block of the file so named.
  const Outcome aliased = Dump({"--as", "tga", "--raw", targa});
  EXPECT_EQ(aliased.status, 0) << aliased.err;
  EXPECT_EQ(aliased.out, Dump({"--raw", named}).out);
  EXPECT_EQ(Dump({"--as", "tga", "--probe", targa}).out, "2 " + targa + "\n");
}

// A header that does not read as a sound one earns no hint: a text, a file without a name.
TEST_F(HostFailureTest, NoHintForAFileThatDoesNotLookLikeTga) {
  const std::string text = dir_.Write("notes.txt", Bytes(100, 'a'));
  const Json document = Json::parse(Dump({"--json", text}).out);
  EXPECT_EQ(document["diagnosis"]["reason"], "format-not-recognised");
  EXPECT_TRUE(document["diagnosis"]["hint"].is_null());
}

// Standard input without --name is not known as TGA; the hint names --name instead of --as.
TEST_F(HostFailureTest, StandardInputGetsAHintForName) {
  const std::string file = dir_.Write("in.bin", FullTga());
  const Outcome run =
      RunProgram("/bin/sh", {"-c", std::string(ZDA_DUMP_FILE) + " --json --lang en - < " + file},
                 {"TMPDIR=" + temp_.Path().string()});
  EXPECT_EQ(run.status, 1);
  const Json document = Json::parse(run.out);
  EXPECT_NE(document["diagnosis"]["hint"].get<std::string>().find("--name NAME.tga -"),
            std::string::npos);
}

// A file cut short: "items" keeps its meaning (the items of an analysis that succeeded, none
// here), "partialItems" holds what was read before the failure, and the tree marks it partial.
TEST_F(HostFailureTest, ACutFileShowsTheItemsReadBeforeTheFailure) {
  const Bytes whole = FullTga();
  const std::string cut = dir_.Write("cut.tga", Bytes(whole.begin(), whole.begin() + 40));
  const Json document = Json::parse(Dump({"--json", "--lang", "en", cut}).out);
  EXPECT_FALSE(document["success"].get<bool>());
  EXPECT_TRUE(document["items"].empty());
  const Json& file = document["partialItems"].at(0);
  EXPECT_EQ(file["name"], "cut.tga");
  EXPECT_EQ(file["children"].at(0)["name"], "TGA File Header");
  EXPECT_EQ(document["schemaVersion"], 1);
  const Outcome tree = Dump({"--color=never", "--lang", "en", cut});
  EXPECT_NE(tree.out.find("TGA File Header"), std::string::npos);
  EXPECT_NE(tree.out.find("(partial: the analysis stopped here"), std::string::npos);
  EXPECT_LT(tree.out.find("TGA File Header"), tree.out.find("failure: "));
}

// The plug-in refuses a file of 4 GiB with a code that has no text of its own; zda-dump says
// that the file is larger than the format's 32-bit offsets reach.
TEST_F(HostFailureTest, AFileOf4GiBIsSaidToBeLargerThanTheOffsetsReach) {
  const std::string big = dir_.WriteSparse("big.tga", std::uint64_t{1} << 32);
  const Outcome run = Dump({"--json", "--lang", "en", big});
  EXPECT_EQ(run.status, 1);
  const Json document = Json::parse(run.out);
  EXPECT_EQ(document["message"], "[ZDA_PLUGIN] Unkown error!");
  EXPECT_EQ(document["diagnosis"]["reason"], "file-too-large");
  EXPECT_EQ(document["diagnosis"]["values"]["fileSize"], std::uint64_t{1} << 32);
  EXPECT_EQ(document["diagnosis"]["values"]["largestSize"], (std::uint64_t{1} << 32) - 1);
  const Outcome tree = Dump({"--lang", "en", big});
  EXPECT_NE(tree.out.find("the file has 4,294,967,296 bytes; the format's 32-bit offsets reach "
                          "4,294,967,295 bytes at most"),
            std::string::npos)
      << tree.out;
}

}  // namespace
}  // namespace zda::test
