// Where zda-dump takes the plug-in from, and the name it gives standard input.
#include <gtest/gtest.h>

#include "host/plugin/plugin_location.h"
#include "host/system/stdin_file.h"
#include "support/temp_files.h"

namespace zda::dump {
namespace {

// Checks which path ChoosePlugin picks and how NameForPlugin shortens a name. The order test is a
// table: each row gets a fresh temporary tree with or without the two candidate files, and its
// Expected value selects the path that must come back. The other tests cover an empty installed
// place, a folder bearing the plug-in's name, and names with either kind of slash.
enum class Expected { OPTION, ENVIRONMENT, NEXT_TO_IT, INSTALLED, NONE };

struct PlaceRow {
  const char* label;
  bool nextToIt;   // a plug-in next to the program
  bool installed;  // a plug-in in the installed place
  const char* option;
  const char* environment;
  Expected expected;
};

TEST(ChoosePluginTest, TakesTheFirstPlaceInTheDocumentedOrder) {
  const PlaceRow rows[] = {
      {"option, before all", true, true, "opt.zda", "env.zda", Expected::OPTION},
      {"environment, before the places", true, true, "", "env.zda", Expected::ENVIRONMENT},
      {"next to it, before the installed place", true, true, "", "", Expected::NEXT_TO_IT},
      {"installed place", false, true, "", "", Expected::INSTALLED},
      {"nothing anywhere", false, false, "", "", Expected::NONE},
  };
  for (const PlaceRow& row : rows) {
    const test::TempDir dir;
    const std::filesystem::path bin = dir.Path() / "usr" / "bin";
    const std::filesystem::path next = bin / "ZDA_IMG.zda";
    // Path equality compares components, so the choice must come back with the ".." of
    // "../lib/arch/zda-img" already resolved against bin.
    const std::filesystem::path installed =
        dir.Path() / "usr" / "lib" / "arch" / "zda-img" / "ZDA_IMG.zda";
    std::filesystem::create_directories(bin);
    if (row.nextToIt) dir.Write("usr/bin/ZDA_IMG.zda", {1});
    if (row.installed) dir.Write("usr/lib/arch/zda-img/ZDA_IMG.zda", {1});

    // Nothing here creates opt.zda or env.zda: a path given by hand is expected back without a
    // search.
    const PluginChoice choice =
        ChoosePlugin(bin, "../lib/arch/zda-img", row.option, row.environment);
    // Indexed by the enumerator's value, so the entries must keep the order of Expected:
    // NEXT_TO_IT is 2 and selects next.
    const std::filesystem::path expected[] = {row.option, row.environment, next, installed, ""};
    EXPECT_EQ(choice.file, expected[static_cast<int>(row.expected)]) << row.label;
    if (row.expected == Expected::NONE) {
      EXPECT_EQ(choice.looked, (std::vector<std::filesystem::path>{next, installed})) << row.label;
    }
  }
}

TEST(ChoosePluginTest, WithoutAnInstalledPlaceLooksOnlyNextToTheProgram) {
  const test::TempDir dir;
  const PluginChoice choice = ChoosePlugin(dir.Path(), "", "", "");
  EXPECT_EQ(choice.file, "");
  EXPECT_EQ(choice.looked, (std::vector<std::filesystem::path>{dir.Path() / "ZDA_IMG.zda"}));
}

TEST(ChoosePluginTest, AFolderOfThePluginsNameIsNoPlugin) {
  const test::TempDir dir;
  // The name exists on disk, so a bare existence test would wrongly accept it.
  std::filesystem::create_directories(dir.Path() / "ZDA_IMG.zda");
  EXPECT_EQ(ChoosePlugin(dir.Path(), "", "", "").file, "");
}

TEST(NameForPluginTest, KeepsTheFinalComponentOnly) {
  // A backslash separates on every platform. Dot components give an empty name, while "..." is an
  // ordinary one.
  const std::pair<const char*, const char*> rows[] = {
      {"image.tga", "image.tga"},
      {"photos/image.tga", "image.tga"},
      {"/abs/dir/image.TGA", "image.TGA"},
      {"..\\windows\\image.tga", "image.tga"},
      {"mixed/dir\\image.ras", "image.ras"},
      {"stdin", "stdin"},
      {"dir/", ""},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"a/..", ""},
      {"...", "..."},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(NameForPlugin(name), expected) << name;
}

}  // namespace
}  // namespace zda::dump
