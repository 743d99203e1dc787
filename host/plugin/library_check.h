// A look at the plug-in's file before the system loader maps it: a file that is cut short or
// built for another machine would otherwise crash the loader (a mapped page past the end of the
// file is a bus error) instead of giving a reason.
#pragma once

#include <filesystem>
#include <string>

namespace zda::dump {

// True when the file is a shared library for this machine whose every segment (on Windows: every
// section) lies inside the file; otherwise false with the reason.
bool CheckLibraryFile(const std::filesystem::path& file, std::string* reason);

}  // namespace zda::dump
