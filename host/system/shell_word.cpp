/*
 * Tests a name against a list of plain characters and quotes it when it holds others; ShellWord
 * takes the POSIX or the Windows form at compile time.
 */
#include "shell_word.h"

#include <algorithm>

namespace zda::dump {

namespace {

constexpr const char* PLAIN =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-:+,@=%";

// An empty name is not plain: it must come out as '', or the word would vanish from the command.
bool Plain(const std::string& name) {
  return !name.empty() && name.find_first_not_of(PLAIN) == std::string::npos;
}

bool HasControlCharacter(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char character) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters.
    const auto byte = static_cast<unsigned char>(character);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::string PosixShellWord(const std::string& name) {
  const std::string path = name.starts_with("-") ? "./" + name : name;
  if (Plain(path)) return path;
  std::string word = "'";
  for (const char character : path) {
    if (character == '\'') {
      // Single quotes allow no escape inside: close, escaped quote, reopen, so a'b becomes
      // 'a'\''b'.
      word += "'\\''";
    } else {
      word += character;
    }
  }
  return word + "'";
}

std::optional<std::string> WindowsShellWord(const std::string& name) {
  // cmd.exe expands %...% and !...! and takes ^ & | < > even inside double quotes in places;
  // PowerShell expands $ and ` inside them. None of these is carried literally by both.
  if (name.empty() || HasControlCharacter(name) ||
      name.find_first_of("%!^&|<>\"$`") != std::string::npos) {
    return std::nullopt;
  }
  const std::string path = name.starts_with("-") ? ".\\" + name : name;
  // Narrower than PLAIN: + , @ and = bring double quotes, so a,b becomes "a,b".
  const bool plain = path.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-:\\") ==
                     std::string::npos;
  return plain ? path : "\"" + path + "\"";
}

std::string ShellWord(const std::string& name) {
#ifdef _WIN32
  return WindowsShellWord(name).value_or("FILE");
#else
  return PosixShellWord(name);
#endif
}

}  // namespace zda::dump
