// The names in zda-dump's hints, pasted into a shell: the shell hands back exactly the name and
// runs nothing inside it.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/system/shell_word.h"
#include "support/run_program.h"
#include "support/temp_files.h"

namespace zda::test {
namespace {

using dump::PosixShellWord;
using dump::WindowsShellWord;

const char* const HOSTILE_NAMES[] = {
    "plain.targa",
    "with space.tga",
    "$(touch PWNED).targa",
    "`touch PWNED`.tga",
    "it's.tga",
    "\"quoted\".tga",
    "-photo.targa",
    "--help.tga",
    "semi;touch PWNED",
    "glob*.tga",
    "line\nfeed.tga",
    "back\\slash.tga",
    "a&b|c>d<e.tga",
    "~user.tga",
    "$HOME.tga",
    "dir/sub/photo.tga",
    "'",
    "!event.tga",
    "tab\there.tga",
    "#comment.tga",
};

TEST(HostShellWordTest, BashGivesBackExactlyTheNameAndRunsNothing) {
  TempDir dir;
  for (const std::string name : HOSTILE_NAMES) {
    // printf stands in for zda-dump: it records the argument the shell made of the word.
    const Outcome run = RunProgram(
        "/bin/bash", {"-c", "cd \"$ZDA_TEST_DIR\" && printf '%s\\0' " + PosixShellWord(name)},
        {"ZDA_TEST_DIR=" + dir.Path().string()});
    const std::string expected = (name.starts_with("-") ? "./" + name : name) + '\0';
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.out, expected) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a name ran a command";
}

TEST(HostShellWordTest, WindowsQuotesOnlyWhatBothShellsTakeLiterally) {
  struct Row {
    const char* name;
    std::optional<std::string> word;
  };
  const Row rows[] = {
      {"plain.targa", "plain.targa"},
      {"scans\\2024\\photo.tga", "scans\\2024\\photo.tga"},
      {"with space.tga", "\"with space.tga\""},
      {"it's.tga", "\"it's.tga\""},
      {"-photo.targa", ".\\-photo.targa"},
      {"$(touch PWNED).targa", std::nullopt},  // PowerShell expands $
      {"`id`.tga", std::nullopt},              // PowerShell's escape
      {"100%.tga", std::nullopt},              // cmd.exe's variables
      {"!event.tga", std::nullopt},
      {"a&b.tga", std::nullopt},
      {"\"quoted\".tga", std::nullopt},
      {"line\nfeed.tga", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(WindowsShellWord(row.name), row.word) << row.name;
}

}  // namespace
}  // namespace zda::test
