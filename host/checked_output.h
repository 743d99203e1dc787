// Standard output whose failures are not lost: a full disk or a closed pipe must end the program
// with an error, not with success and a truncated file.
#pragma once

#include <string>
#include <string_view>

namespace zda::dump {

// Writes the bytes to stdout; the first failure is remembered.
void WriteOut(std::string_view bytes);

// Flushes stdout. True when every write and the flush succeeded; otherwise false with the
// system's reason.
bool FinishOutput(std::string* reason);

}  // namespace zda::dump
