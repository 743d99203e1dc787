// What a host may rely on after any analysis, whatever the file held: a block that decodes and
// describes only bytes of the file, or a failure with a message from the tables and the data
// handle left alone; and in both cases no file handle open, no stream left and no allocation
// kept. The fuzz targets, the corpus test and the fault sweeps all run analyses through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error/last_error.h"
#include "support/temp_files.h"

namespace zda::test {

struct CheckedRun {
  bool succeeded = false;
  std::uint32_t size = 0;               // the export's result
  Bytes block;                          // the data block, empty on failure or when not kept
  LastError error;                      // the last-error state after the analysis
  std::vector<std::string> violations;  // every broken promise, empty when all held
};

struct CheckOptions {
  // With faults injected a successful analysis may still have lost its report, and the last
  // error then names the report's failure instead of the stream's "No error!".
  bool faultsInjected = false;
  // Whether CheckedRun.block receives a copy of the block; the fuzz targets only check it.
  bool keepBlock = true;
};

// Runs ZDA_GetHeadAnalyzedData on path with a report asked for, frees what it hands over and
// checks every promise. fileSize is the size of the file at path.
CheckedRun RunCheckedAnalysis(const std::string& path, std::uint64_t fileSize,
                              const CheckOptions& options = {});

// The promises of a data block on its own: every record fits, typed records have their fixed
// lengths, the first record is the file name at level 0 and no other name has level 0, the
// records group into items, and every item with an offset and a size lies inside the file.
// Each broken promise is appended to violations.
void CheckBlock(const Bytes& block, std::uint64_t fileSize, std::vector<std::string>& violations);

// Whether text is a failure message of the plug-in or stream table in the selected language.
bool IsFailureMessage(const std::string& text);

// The violations joined into one line, for failure output.
std::string JoinViolations(const std::vector<std::string>& violations);

}  // namespace zda::test
