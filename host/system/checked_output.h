// Standard output whose failures are not lost: a full disk or a closed pipe must end the program
// with an error, not with success and a truncated file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace zda::dump {

// Sends what follows to this file (-o) instead of stdout; false with the reason when it cannot be
// created. The file is written as is: no line-end translation, and no shell in between to
// re-encode it. A regular file is written under a name of its own beside it and takes its place
// in FinishOutput, so that a failed write leaves what the file held.
[[nodiscard]] bool RedirectOutput(const std::filesystem::path& file, std::string* reason);
bool OutputRedirected();

// Writes the bytes to stdout, or to the file of RedirectOutput; the first failure is remembered.
void WriteOut(std::string_view bytes);

// The same output as a stream, for the views that write item by item; buffered, and kept in order
// with WriteOut.
std::ostream& CheckedOut();

// Hands everything written so far to the system, so that a message on stderr comes after it.
void FlushOutput();

// The run failed after it began to write, and what it wrote is no output of its own (a page cut
// short): the file of RedirectOutput is removed in FinishOutput and its target left as it was.
// On stdout the bytes are gone already.
void AbandonOutput();

// Flushes stdout and closes the file of RedirectOutput, which then takes the place of its target.
// True when every write, the flush, the close and the rename succeeded; otherwise false with the
// system's reason, the target left as it was.
bool FinishOutput(std::string* reason);

}  // namespace zda::dump
