// The plug-in's entry points as the host calls them: what each does without an argument it needs,
// and what ZDA_GetHeadAnalyzedData answers and hands over.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/analyze_file.h"
#include "analysis/analyzer_context.h"
#include "analysis/probe_support.h"
#include "error/failure.h"
#include "error/last_error.h"
#include "plugin/exports.h"
#include "plugin/formats.h"
#include "support/records.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda {
namespace {

using test::Bytes;

// The smallest complete TGA file: one uncompressed true-colour pixel, no footer.
Bytes OnePixelTga() {
  test::TgaBuilder tga(test::TrueColorHeader(1, 1));
  tga.AppendFill(3, 0x80);  // the pixel
  return tga.bytes();
}

HLOCAL Handle(std::uintptr_t value) {
  return reinterpret_cast<HLOCAL>(value);
}

// The block behind a handle, freed afterwards.
Bytes TakeBlock(HLOCAL block) {
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(block));
  Bytes copy(bytes, bytes + LocalSize(block));
  LocalUnlock(block);
  LocalFree(block);
  return copy;
}

// The places a host hands over for the plug-in to fill, each holding what no call writes.
const HLOCAL UNTOUCHED = Handle(0x5A5A);
constexpr std::uint32_t UNTOUCHED_SIZE = 0xA5A5A5A5;

struct Places {
  HLOCAL data = UNTOUCHED;
  HLOCAL report = UNTOUCHED;
  std::uint32_t size = UNTOUCHED_SIZE;
};

// What a call answered; the reason only from the calls that hand their failure back.
struct Outcome {
  std::uint32_t answer = 0;
  ReasonId reason = ReasonId::NONE;
};

// An entry point called without an argument it needs, on a sound file at path.
struct MissingArgumentRow {
  const char* label;
  Outcome (*call)(const char* path, Places& places);
  Outcome expected;                      // the answer is 0 for the calls that answer nothing
  std::optional<std::int32_t> recorded;  // the code recorded; nullopt: the state is kept
  Places after;                          // what the places hold afterwards
};

void PrintTo(const MissingArgumentRow& row, std::ostream* out) {
  *out << row.label;
}

Outcome Answered(std::uint32_t answer) {
  return {answer, ReasonId::NONE};
}

Outcome Diagnosed(const Status& status) {
  return status.ok() ? Outcome{1, ReasonId::NONE} : Outcome{0, status.failure().reason.id};
}

std::uint32_t Analyze(const char* path, std::uint32_t* size, HLOCAL* data, HLOCAL* report) {
  return static_cast<std::uint32_t>(
      AnalyzeFile(analyzerContext, PluginFormats(), path, size, data, report));
}

Status Diagnose(const char* path, HLOCAL* block, std::uint32_t* size) {
  return AnalyzeForDiagnosis(analyzerContext, PluginFormats(), path, block, size);
}

constexpr Outcome REFUSED = {0, ReasonId::NONE};
constexpr Outcome REFUSED_FOR_MISSING = {0, ReasonId::MISSING_ARGUMENT};

const MissingArgumentRow MISSING_ARGUMENT_ROWS[] = {
    // The export and the analysis behind it: refused with code 1, the report place emptied
    // first, nothing written through the others.
    {"ExportWithoutPath",
     [](const char*, Places& p) {
       return Answered(ZDA_GetHeadAnalyzedData(nullptr, &p.data, nullptr, 0, 0, &p.report));
     },
     REFUSED,
     PLUGIN_ERR_ARGUMENT,
     {.report = nullptr}},
    {"ExportWithoutDataHandlePlace",
     [](const char* path, Places& p) {
       return Answered(ZDA_GetHeadAnalyzedData(path, nullptr, nullptr, 0, 0, &p.report));
     },
     REFUSED,
     PLUGIN_ERR_ARGUMENT,
     {.report = nullptr}},
    {"AnalysisWithoutPath",
     [](const char*, Places& p) { return Answered(Analyze(nullptr, &p.size, &p.data, &p.report)); },
     REFUSED,
     PLUGIN_ERR_ARGUMENT,
     {.report = nullptr}},
    {"AnalysisWithoutDataHandlePlace",
     [](const char* path, Places& p) {
       return Answered(Analyze(path, &p.size, nullptr, &p.report));
     },
     REFUSED,
     PLUGIN_ERR_ARGUMENT,
     {.report = nullptr}},
    {"AnalysisWithoutSizePlace",
     [](const char* path, Places& p) {
       return Answered(Analyze(path, nullptr, &p.data, &p.report));
     },
     REFUSED,
     PLUGIN_ERR_ARGUMENT,
     {.report = nullptr}},
    // The diagnosis hands its failure back and records nothing; with its places given, it
    // empties them before it looks at the path.
    {"DiagnosisWithoutPath",
     [](const char*, Places& p) { return Diagnosed(Diagnose(nullptr, &p.data, &p.size)); },
     REFUSED_FOR_MISSING,
     std::nullopt,
     {.data = nullptr, .size = 0}},
    {"DiagnosisWithoutBlockPlace",
     [](const char* path, Places& p) { return Diagnosed(Diagnose(path, nullptr, &p.size)); },
     REFUSED_FOR_MISSING,
     std::nullopt,
     {}},
    {"DiagnosisWithoutSizePlace",
     [](const char* path, Places& p) { return Diagnosed(Diagnose(path, &p.data, nullptr)); },
     REFUSED_FOR_MISSING,
     std::nullopt,
     {}},
    // The probe, the message and the information block: nothing to examine or fill, nothing
    // recorded.
    {"ProbeOfNoFile",
     [](const char*, Places&) { return Answered(ZDA_IsSupported(nullptr, 1, 0)); },
     REFUSED,
     std::nullopt,
     {}},
    {"ProbeOfNoBuffer",
     [](const char*, Places&) { return Answered(ZDA_IsSupported(nullptr, 0, 4096)); },
     REFUSED,
     std::nullopt,
     {}},
    {"MessageWithoutBuffer",
     [](const char*, Places&) {
       ZDA_GetLastErrMsg(nullptr);
       return REFUSED;
     },
     REFUSED,
     std::nullopt,
     {}},
    {"InformationWithoutBlock",
     [](const char*, Places&) {
       ZDA_GetPluginInfo(nullptr);
       return REFUSED;
     },
     REFUSED,
     std::nullopt,
     {}},
};

class MissingArgumentTest : public ::testing::TestWithParam<MissingArgumentRow> {
 protected:
  test::TempDir dir;
};

TEST_P(MissingArgumentTest, TheCallIsRefusedWithoutWritingThroughWhatIsMissing) {
  const MissingArgumentRow& row = GetParam();
  const std::string path = dir.Write("one.tga", OnePixelTga());
  // A code none of the calls records, to tell a kept state from a recorded one.
  RecordLastError(MessageTable::PLUGIN, PLUGIN_ERR_TGA_FOOTER);
  Places places;
  const Outcome outcome = row.call(path.c_str(), places);
  EXPECT_EQ(outcome.answer, row.expected.answer);
  EXPECT_EQ(outcome.reason, row.expected.reason);
  EXPECT_EQ(CurrentLastError().table, MessageTable::PLUGIN);
  EXPECT_EQ(CurrentLastError().code, row.recorded.value_or(PLUGIN_ERR_TGA_FOOTER));
  EXPECT_EQ(places.data, row.after.data);
  EXPECT_EQ(places.report, row.after.report);
  EXPECT_EQ(places.size, row.after.size);
  EXPECT_EQ(analyzerContext.stream, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Calls, MissingArgumentTest, ::testing::ValuesIn(MISSING_ARGUMENT_ROWS),
                         [](const auto& tested) { return std::string(tested.param.label); });

class GetHeadAnalyzedDataTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(GetHeadAnalyzedDataTest, ResultIsTheBlockSizeWhateverTheCallbackArguments) {
  const std::string path = dir.Write("one.tga", OnePixelTga());
  struct CallbackCase {
    const char* label;
    void* callback;
    DWORD value;
    DWORD kind;
  };
  int hostFunction = 0;  // stands for a host callback the plug-in must never call
  const CallbackCase cases[] = {
      {"null callback", nullptr, 0, 0},
      {"host callback", &hostFunction, 0xFFFFFFFFu, 7},
  };
  Bytes first;
  for (const CallbackCase& row : cases) {
    SCOPED_TRACE(row.label);
    HLOCAL data = nullptr;
    const DWORD size =
        ZDA_GetHeadAnalyzedData(path.c_str(), &data, row.callback, row.value, row.kind, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, LocalSize(data));
    EXPECT_GE(size, 2u);
    const Bytes block = TakeBlock(data);
    const auto items = test::ParseItems(block);
    ASSERT_TRUE(items.has_value());
    ASSERT_FALSE(items->empty());
    EXPECT_EQ(items->front().name, "one.tga");
    EXPECT_EQ(items->front().level, 0);
    if (first.empty()) first = block;
    EXPECT_EQ(block, first);
    // A successful analysis ends on the stream's code 0.
    EXPECT_EQ(CurrentLastError().table, MessageTable::STREAM);
    EXPECT_EQ(CurrentLastError().code, 0);
  }
}

}  // namespace
}  // namespace zda
