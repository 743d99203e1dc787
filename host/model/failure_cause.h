// What caused a failure whose reason names only its symptom: a file cut at its end (how much of
// what it needs is there), a Sun raster Length that its Width, Height and Depth do not give, a
// run-length TGA file whose packets run on into the footer because Width or Height was written
// too large (how many pixels the packets before it hold).
#pragma once

#include <optional>
#include <string>

#include "coverage.h"

namespace zda::dump {

struct FileResult;

// The cause, UTF-8, in the language of result's texts; empty when zda-dump knows none. Reads the
// header of the picture and, for run-length data, walks its packets.
std::string FailureCause(const FileResult& result);

// The run-length image data a failed analysis walked before the packet it failed at, which made
// no item: from the start of the data to the place of the reason. Nothing for other failures.
std::optional<ByteRange> WalkedBeforeFailure(const FileResult& result);

}  // namespace zda::dump
