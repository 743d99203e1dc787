// Every place where an analysis can fail, each reached on purpose: the code the host reads back
// and the reason the failure carries (structure, field, offset, size, the numbers that broke the
// rule), in both languages' words. A failure that a file alone can cause runs through the whole
// analysis twice, as the export runs it and as a host explaining the failure runs it, and both
// must end with the same code. Failures that no whole file reaches (a level the driver never
// passes, a file shorter than the size the step was told) run the step alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analyze_file.h"
#include "error/failure.h"
#include "host/model/examine.h"
#include "host/views/json_view.h"
#include "host/views/tree_view.h"
#include "platform/fault_seam.h"
#include "plugin/diagnosis.h"
#include "plugin/formats.h"
#include "plugin/messages.h"
#include "plugin/reasons.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_format.h"
#include "support/analysis_run.h"
#include "support/code_page.h"
#include "support/run_program.h"
#include "support/sun_raster_builder.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

namespace n = tga_names;

// Faults injected into a run; LAST_ALLOCATION refuses the last allocation a clean run makes.
struct Faults {
  // A read that covers this file offset fails: 25 breaks a read of ten bytes from 18, and the
  // reason then names 18, where the field starts. Offset 0 is a real place, so -1 stands for no
  // fault, while the two counts below use 0 for that.
  std::int64_t readAt = -1;
  // Which seek of the run is refused, counted from 1 over the whole analysis. On the grey image
  // with a footer, 1 falls in the size measurement, 5 goes back after the signature, 6 steps over
  // the image data, 7 goes to the footer and 8 to the area the footer names. A new seek in the
  // driver or the steps shifts these numbers in the rows.
  long long seek = 0;
  // Which allocation is refused, also from 1: the first is for the stream, the second for its
  // record of the file name.
  long long allocation = 0;
};
// A mark that Inject replaces by the number counted in a clean run. A row can then refuse the host
// block without knowing how many allocations come before it.
constexpr long long LAST_ALLOCATION = -1;

// What one failure must look like, compared member by member: the table and code a host reads
// back, the figures of the reason, and the complete sentence in each language.
struct Expected {
  MessageTable table;
  std::int32_t code;
  Reason reason;
  const char* english;
  const char* japanese;  // UTF-8 here; the plug-in words it in code page 932
};

// A file that fails of itself, without a fault: zda-dump meets it too.
struct SiteFile {
  std::string name;
  Bytes bytes;
};

// Runs the analysis (or the step) in dir; the failure it ended with, and through *exported the
// code the export left in the last-error state (table NONE when the case runs a step alone).
struct SiteRun {
  std::function<Status(const TempDir& dir, LastError* exported)> run;
  // Empty for a row that injects a fault, calls a single step or makes its file in its own way.
  // FilesThatFailAlone goes by it: a separate zda-dump process would not see the faults armed in
  // this one.
  std::optional<SiteFile> file;
  // Left implicit so that the lambdas in the table turn into a SiteRun by themselves. It takes any
  // callable type rather than a std::function: from a lambda that would need two user-defined
  // conversions in a row, and the language applies one.
  template <typename Function>
  SiteRun(Function function, std::optional<SiteFile> fileAlone = std::nullopt)
      : run(std::move(function)), file(std::move(fileAlone)) {}
};

// One row of the table. Its label also becomes the test's name through CaseName and finds the row
// again in ZdaDumpFailureTest, so labels must differ, even once CaseName has dropped spaces and
// punctuation.
struct SiteCase {
  const char* label;
  SiteRun run;
  Expected expected;
};

// A failing row names itself by its label, not by its bytes.
void PrintTo(const SiteCase& row, std::ostream* out) {
  *out << row.label;
}

// Arms the three faults for the run that follows. The reset comes first, as it would wipe numbers
// set before it; a row's LAST_ALLOCATION is exchanged here for the counted number.
void Inject(const Faults& faults, long long lastAllocation) {
  platform::seam::ResetFaults();
  platform::seam::Counters().failReadAt = faults.readAt;
  platform::seam::Counters().failSeekAt = faults.seek;
  platform::seam::FailAllocationAt(faults.allocation == LAST_ALLOCATION ? lastAllocation
                                                                        : faults.allocation);
}

// Must follow an armed run before anything else is done: a fault left armed would hit the test's
// own clean-up or the next run.
void ClearFaults() {
  platform::seam::ResetFaults();
  platform::seam::FailAllocationAt(0);
}

// The diagnosis; *allocations receives the allocations it made.
Status Diagnose(const char* path, const Faults& faults, long long lastAllocation,
                long long* allocations = nullptr) {
  Inject(faults, lastAllocation);
  HLOCAL block = nullptr;
  std::uint32_t size = 0;
  const Status status = DiagnoseFile(path, &block, &size);
  if (allocations != nullptr) *allocations = platform::seam::Counters().allocationAttempts;
  ClearFaults();
  if (block != nullptr) LocalFree(block);
  return status;
}

// The export's answer, then the diagnosis, with the same faults.
Status RunBoth(const char* path, const Faults& faults, LastError* exported) {
  // A clean diagnosis first counts the allocations. The number then serves both the export and the
  // second diagnosis, so LAST_ALLOCATION names the same site in both as long as they allocate
  // equally often.
  long long lastAllocation = 0;
  (void)Diagnose(path, Faults{}, 0, &lastAllocation);
  Inject(faults, lastAllocation);
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  std::uint32_t size = 0;
  (void)AnalyzeFile(analyzerContext, PluginFormats(), path, &size, &data, &report);
  *exported = CurrentLastError();
  // The recorded error is copied and the faults are off before the blocks are taken, so that
  // taking them cannot change the answer or be refused.
  ClearFaults();
  (void)TakeHostBlock(data);
  (void)TakeHostBlock(report);
  // Same path and same faults as the export had. The caller compares this status with *exported,
  // which is how a difference between the two ways in shows up.
  return Diagnose(path, faults, lastAllocation);
}

// A whole file of the given name and bytes.
SiteRun Whole(std::string name, Bytes bytes, Faults faults = {}) {
  // Without a fault the failure lies in the file itself, so the name and bytes are kept for the
  // zda-dump tests as well.
  const bool alone = faults.readAt < 0 && faults.seek == 0 && faults.allocation == 0;
  // The lambda copies everything it needs, because it runs long after this call and more than
  // once, each time in another test's folder.
  return SiteRun(
      [=](const TempDir& dir, LastError* exported) {
        const std::string path = dir.Write(name, bytes);
        return RunBoth(path.c_str(), faults, exported);
      },
      alone ? std::optional<SiteFile>(SiteFile{name, bytes}) : std::nullopt);
}

// One step on a harness over the file, the stream prepared by the caller.
SiteRun Step(std::string name, Bytes bytes, std::function<Status(StepHarness&)> step) {
  // A step alone has no export to compare with: the fresh LastError carries the table NONE, and
  // the test then skips that comparison.
  return [=](const TempDir& dir, LastError* exported) {
    *exported = LastError{};
    // The harness opens the file before the step arms any fault, and the faults are cleared while
    // it still exists, so its set-up and clean-up run undisturbed.
    StepHarness harness(dir.Write(name, bytes));
    const Status status = step(harness);
    ClearFaults();
    return status;
  };
}

// The stream already holds a full chunk, and no further chunk can be had: the next record the
// step writes is refused.
void FillTheStream(StepHarness& harness) {
  // 2,000 zero bytes fill the chunk. The fault is armed after the write, since the write itself
  // needs a chunk.
  const Bytes filler(2000, 0);
  ASSERT_EQ(harness.context().stream->Write(2000, filler.data()), 2000);
  platform::seam::FailAllocationAt(1, true);
}

Bytes Tga(const TgaBuilder& builder) {
  return builder.bytes();
}

// A TGA file whose 2 x 1 grey image ends at 20, then what the row appends.
TgaBuilder Grey() {
  // 18 header bytes and two grey pixels of one byte make 20. The offsets of the footer, directory
  // and extension rows build on that sum.
  return SmallGreyImage();
}

// The footer takes the last 26 bytes: two offsets of 4 bytes, then the 18 of the signature. With
// no filler it starts at 20, its signature at 28, and the file ends at 46. An offset of 0 means
// that the area is absent.
Bytes GreyWithFooter(std::uint32_t extension, std::uint32_t developer, std::size_t between = 0) {
  TgaBuilder tga = Grey();
  tga.AppendFill(between);
  tga.AppendFooter(extension, developer);
  return tga.bytes();
}

// The grey image, an extension area at 20 with the tables the fields name, what follows the
// area, and the footer.
Bytes GreyWithExtension(const TgaExtensionFields& area, std::size_t after) {
  // The area is 495 bytes long, from 20 to 515, and the footer follows at 515 + after. The fields
  // give the offsets of tables; what lies at those offsets is filler.
  TgaBuilder tga = Grey();
  const std::uint32_t at = tga.AppendExtensionArea(area);
  tga.AppendFill(after);
  tga.AppendFooter(at, 0);
  return tga.bytes();
}

// A 32-byte header with body bytes after it. The header's lengths may claim more than body holds,
// which is what the rows with too long a colour map or image use.
Bytes Raster(const SunRasterFields& fields, std::size_t body) {
  return BuildSunRaster(fields, RasterOrder::BIG, body);
}

// The first bytes of a raster's header: a file too short to hold it.
Bytes RasterPrefix(std::size_t bytes) {
  // Cuts a complete header, so the bytes that remain are right. 24 bytes keep six words and end
  // exactly before Maptype, the seventh.
  const Bytes header = Raster({}, 0);
  return Bytes(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(bytes));
}

// Pixels are one-byte indexes, and an entry of 24 bits takes three bytes, so 4 entries make a map
// of 12 bytes and 256 one of 768. The map begins at 18, right after the header.
TgaHeaderFields ColorMapped(std::uint16_t entries) {
  TgaHeaderFields header = TrueColorHeader(2, 1, 8);
  header.imageType = 1;
  header.colorMapType = 1;
  header.colorMapLength = entries;
  header.colorMapEntrySize = 24;
  return header;
}

// A 0 x 0 picture has no data of its own, so what follows the header is the identification field.
// length is what the header claims and bytesAfterHeader what the file has: 40 against 30 ends the
// file at 48.
Bytes WithId(std::uint8_t length, std::size_t bytesAfterHeader) {
  TgaHeaderFields header = TrueColorHeader(0, 0);
  header.idLength = length;
  TgaBuilder tga(header);
  tga.AppendFill(bytesAfterHeader, 'i');
  return tga.bytes();
}

Bytes Rle(std::uint16_t width, std::uint16_t height, const Bytes& packets) {
  TgaBuilder tga(RleTrueColorHeader(width, height));
  tga.Append(packets);
  return tga.bytes();
}

// Each packet has one header byte and one three-byte colour, 4 bytes in all, whatever its number
// of pixels. One packet of 4 pixels completes a row of width 4 and ends the file at 22.
Bytes RunPackets(unsigned count, unsigned pixels) {
  Bytes packets;
  for (unsigned i = 0; i < count; ++i) PutRunPacket(packets, pixels, {1, 2, 3});
  return packets;
}

// The developer directory at 20 with these entries (count entries claimed), then the footer.
Bytes GreyWithDirectory(const std::vector<TgaDeveloperEntryFields>& entries, std::uint16_t count) {
  // count goes into the directory as it is, even when fewer entries follow. The directory takes 2
  // bytes and 10 an entry: one entry puts the footer at 32, and a count of 3 makes entry 1, sought
  // at 32, cross that limit.
  TgaBuilder tga = Grey();
  Bytes directory;
  PutTgaDeveloperDirectory(directory, entries, count);
  const std::uint32_t at = tga.Append(directory);
  tga.AppendFooter(0, at);
  return tga.bytes();
}

// Shortens the rows. A figure left out is still compared: the failure must then hold null or 0 in
// that place.
Reason R(ReasonId id, const char* structure = nullptr, const char* field = nullptr,
         std::uint64_t offset = 0, std::uint64_t size = 0, std::int64_t first = 0,
         std::int64_t second = 0) {
  return Reason{id, structure, field, offset, size, {first, second}};
}

// Built once, on the first call, and shared by both test suites. The order of the rows matters to
// the zda-dump suite, which numbers its files by position.
const std::vector<SiteCase>& Cases() {
  static const std::vector<SiteCase> cases = [] {
    constexpr MessageTable PLUGIN = MessageTable::PLUGIN;
    constexpr MessageTable STREAM = MessageTable::STREAM;
    const Bytes grey = Tga(Grey());
    TgaExtensionFields stampAfterArea;
    // 20 + 495 is the first byte after the extension area, so the postage stamp's place is valid
    // and the refused seek is what fails.
    stampAfterArea.postageStampOffset = 20 + 495;
    // The postage stamp at 515 lies before the scan line table at 600. The table is taken to end
    // where the stamp begins, at 515, which is before its own start.
    TgaExtensionFields tablesOutOfOrder;
    tablesOutOfOrder.scanLineOffset = 600;
    tablesOutOfOrder.postageStampOffset = 515;
    // The table needs 2,048 bytes from 515, but ten bytes of filler put the footer at 525.
    TgaExtensionFields correctionNearFooter;
    correctionNearFooter.colorCorrectionOffset = 515;
    SunRasterFields withMap;
    withMap.mapType = 1;
    // 768 bytes are claimed from 32 on; the row supplies 100, so the file ends at 132.
    withMap.mapLength = 768;
    SunRasterFields withLength;
    // 128 bytes from 32 end at 160. With 50 the file ends at 82 and is too short; with all 128 the
    // seek to 160 is the one thing that fails.
    withLength.length = 128;
    return std::vector<SiteCase>{
        // ---- The driver ----
        {"the host passes no path",
         [](const TempDir&, LastError* exported) {
           // No file is needed: both ways in are called with a null path. The data handle and size
           // place are given, so the path is what is missing.
           HLOCAL data = nullptr;
           std::uint32_t size = 0;
           (void)AnalyzeFile(analyzerContext, PluginFormats(), nullptr, &size, &data, nullptr);
           *exported = CurrentLastError();
           return Diagnose(nullptr, {}, 0);
         },
         {PLUGIN, PLUGIN_ERR_ARGUMENT, R(ReasonId::MISSING_ARGUMENT),
          "the host passed no file path, data handle or size place",
          "ホストがファイルパス、データハンドル、サイズの格納先のいずれかを渡していません"}},
        {"no memory for the stream",
         Whole("a.tga", grey, {.allocation = 1}),
         {PLUGIN, PLUGIN_ERR_ALLOCATION, R(ReasonId::NO_MEMORY_FOR_STREAM),
          "no memory for the analysed-data stream",
          "解析データのストリームに使うメモリがありません"}},
        {"a missing file",
         [](const TempDir& dir, LastError* exported) {
           return RunBoth((dir.Path() / "missing.tga").string().c_str(), {}, exported);
         },
         {PLUGIN, PLUGIN_ERR_FILE_OPEN, R(ReasonId::FILE_NOT_OPENED),
          "the file cannot be opened for reading (missing, a folder, a device, a pipe, or no "
          "permission)",
          "ファイルを読み取り用に開けません（存在しない、フォルダー、デバイス、パイプ、または権限が"
          "ない）"}},
        {"a size that cannot be measured",
         Whole("a.tga", grey, {.seek = 1}),
         {PLUGIN, PLUGIN_ERR_FORMAT, R(ReasonId::FILE_NOT_MEASURED),
          "the size of the file cannot be measured", "ファイルのサイズを測れません"}},
        {"an empty file",
         Whole("e.tga", {}),
         {PLUGIN, PLUGIN_ERR_FORMAT, R(ReasonId::FILE_EMPTY), "the file is empty",
          "ファイルが空です"}},
        {"a file of 4 GiB",
         [](const TempDir& dir, LastError* exported) {
           // One byte more than the 32-bit limit on sizes. The file is sparse, and it is not kept
           // as a SiteFile, which would mean 4 GiB in memory.
           return RunBoth(dir.WriteSparse("big.tga", std::uint64_t{1} << 32).c_str(), {}, exported);
         },
         {PLUGIN, PLUGIN_ERR_TOO_LARGE,
          R(ReasonId::FILE_TOO_LARGE, nullptr, nullptr, 0, std::uint64_t{1} << 32,
            std::int64_t{1} << 32, (std::int64_t{1} << 32) - 1),
          "the file has 4,294,967,296 bytes; the format's 32-bit offsets reach 4,294,967,295 "
          "bytes at most",
          "ファイルは 4,294,967,296 バイトありますが、形式の 32 ビットのオフセットが届くのは最大 "
          "4,294,967,295 バイトです"}},
        {"the stream takes no file name",
         Whole("a.tga", grey, {.allocation = 2}),
         {STREAM, SF_ERR_ALLOCATION, R(ReasonId::STREAM_REFUSED_FILE_NAME),
          "the analysed-data stream took no record for the file name",
          "解析データのストリームがファイル名の記録を受け付けませんでした"}},
        {"neither signature nor name",
         Whole("notes.txt", {'h', 'e', 'l', 'l', 'o'}),
         {PLUGIN, PLUGIN_ERR_FORMAT, R(ReasonId::FORMAT_NOT_RECOGNISED),
          "no Sun raster magic number in the first four bytes, and the name does not end in .tga "
          "(a TGA file is known only by its name)",
          "先頭 4 バイトに Sun raster のマジックナンバーがなく、名前も .tga "
          "で終わっていません（TGA "
          "ファイルは名前でのみ判別されます）"}},
        {"the seek back after the signature",
         Whole("a.tga", grey, {.seek = 5}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_BACK_FAILED),
          "moving back to the first byte after reading the signature failed",
          "シグネチャを読んだ後、先頭のバイトへ戻れませんでした"}},
        {"no memory for the host block",
         Whole("a.tga", grey, {.allocation = LAST_ALLOCATION}),
         {PLUGIN, PLUGIN_ERR_ALLOCATION, R(ReasonId::NO_MEMORY_FOR_BLOCK, nullptr, nullptr, 0, 727),
          "no memory for a host block of 727 bytes",
          "727 バイトのホストブロックに使うメモリがありません"}},

        // ---- TGA header ----
        {"a header level beyond 12",
         Step("a.tga", grey,
              [](StepHarness& h) { return AnalyzeTga(h.context(), h.file(), 13, 20); }),
         {PLUGIN, PLUGIN_ERR_LEVEL,
          R(ReasonId::LEVEL_TOO_DEEP, n::FILE_HEADER, nullptr, 0, 0, 13, 12),
          "TGA File Header cannot start at level 13: the deepest level it accepts is 12",
          "TGA File Header はレベル 13 から始められません（受け付ける最も深いレベルは 12 です）"}},
        {"a file shorter than the header",
         Whole("short.tga", Bytes(10, 0)),
         {PLUGIN, PLUGIN_ERR_TGA_HEADER,
          R(ReasonId::LARGER_THAN_FILE, n::FILE_HEADER, nullptr, 0, 18, 10),
          "TGA File Header needs 18 bytes from 0x0 (0), but the file ends at 0xA (10)",
          "TGA File Header には 0x0 (0) から 18 バイト必要ですが、ファイルは 0xA (10) "
          "で終わっています"}},
        {"a header field the file cuts short",
         Step("short.tga", Bytes(10, 0),
              [](StepHarness& h) {
                // The file has 10 bytes. Its true size would be refused before a field is read, as
                // in the row above; with 18 claimed, the fields up to the X origin take bytes 0 to
                // 9, and the Y origin at 10 finds 0 of its 2 bytes.
                std::uint32_t remaining = 18;  // more than the file holds
                TgaHeader header{};
                const auto read = ReadTgaHeader(h.context(), h.file(), 1, remaining, header);
                return read.ok() ? Status{} : Status{read.failure()};
              }),
         {PLUGIN, PLUGIN_ERR_TGA_HEADER,
          R(ReasonId::FIELD_CUT_SHORT, n::FILE_HEADER, n::Y_ORIGIN, 10, 2, 0),
          "Y Origin of Image (TGA File Header) needs 2 bytes at 0xA (10), but the file holds only "
          "0 of them",
          "0xA (10) の Y Origin of Image (TGA File Header) には 2 "
          "バイト必要ですが、ファイルにはその"
          "うち 0 バイトしかありません"}},
        {"a read error in the header",
         Whole("a.tga", grey, {.readAt = 12}),
         {PLUGIN, PLUGIN_ERR_STREAM,
          R(ReasonId::READ_FAILED, n::FILE_HEADER, n::IMAGE_WIDTH, 12, 2),
          "reading 2 bytes of Image Width (TGA File Header) at 0xC (12) failed",
          "0xC (12) の Image Width (TGA File Header)（2 バイト）の読み取りに失敗しました"}},
        {"the stream takes no header item",
         Step("a.tga", grey,
              [](StepHarness& h) {
                FillTheStream(h);
                return AnalyzeTga(h.context(), h.file(), 1, 20);
              }),
         {STREAM, SF_ERR_ALLOCATION, R(ReasonId::STREAM_REFUSED, n::FILE_HEADER),
          "the analysed-data stream took no more records, at the item TGA File Header",
          "解析データのストリームが項目 TGA File Header の記録を受け付けませんでした"}},
        {"the stream takes no level mark",
         Step("a.tga", grey,
              [](StepHarness& h) {
                // The header's items fill the chunk to its last two bytes' end: the mark
                // needs a chunk that cannot be had.
                std::uint32_t remaining = 20;
                TgaHeader header{};
                {
                  // A second stream takes the header's items once, just to measure them. If they
                  // take m bytes, 2000 - m bytes of filler make the same items end exactly at 2000
                  // in the real stream, and the level mark is the first record to need another
                  // chunk.
                  SFStream measure;
                  SFStream* kept = h.context().stream;
                  h.context().stream = &measure;
                  (void)ReadTgaHeader(h.context(), h.file(), 1, remaining, header);
                  // Has to happen before the block ends: measure is destroyed there, and the
                  // context would keep a pointer to it.
                  h.context().stream = kept;
                  const Bytes filler(2000 - measure.GetSize(), 0);
                  EXPECT_EQ(kept->Write(static_cast<int>(filler.size()), filler.data()),
                            static_cast<int>(filler.size()));
                }
                (void)h.file().Seek(0, platform::SEEK_FROM_START);
                // Armed last, as both streams needed memory up to here. The seek above goes back
                // to 0 because the measuring pass has read the header.
                platform::seam::FailAllocationAt(1, true);
                return AnalyzeTga(h.context(), h.file(), 1, 20);
              }),
         {STREAM, SF_ERR_ALLOCATION, R(ReasonId::STREAM_REFUSED_LEVEL_MARK, n::FILE_HEADER),
          "the analysed-data stream took no level mark after TGA File Header",
          "解析データのストリームが TGA File Header の後のレベルマークを受け付けませんでした"}},

        // ---- Identification field ----
        {"an identification field longer than the file",
         Whole("id.tga", WithId(40, 30)),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::LARGER_THAN_FILE, n::IMAGE_ID, nullptr, 18, 40, 48),
          "Image ID needs 40 bytes from 0x12 (18), but the file ends at 0x30 (48)",
          "Image ID には 0x12 (18) から 40 バイト必要ですが、ファイルは 0x30 (48) "
          "で終わっています"}},
        {"an identification field the file cuts short",
         Step("id.tga", WithId(10, 4),
              [](StepHarness& h) {
                (void)h.file().Seek(18, platform::SEEK_FROM_START);
                // With the true remainder of 4 bytes the length check would refuse the field
                // first. The file holds 18 + 4 bytes, so the read of 10 at 18 gets 4.
                std::uint32_t remaining = 100;  // more than the file holds
                TgaHeader header{};
                header.idLength = 10;
                const auto read = ReadImageId(h.context(), h.file(), remaining, header);
                return read.ok() ? Status{} : Status{read.failure()};
              }),
         {PLUGIN, PLUGIN_ERR_TGA_HEADER,
          R(ReasonId::FIELD_CUT_SHORT, nullptr, n::IMAGE_ID, 18, 10, 4),
          "Image ID needs 10 bytes at 0x12 (18), but the file holds only 4 of them",
          "0x12 (18) の Image ID には 10 バイト必要ですが、ファイルにはそのうち 4 "
          "バイトしかありません"}},
        {"a read error in the identification field",
         Whole("id.tga", WithId(10, 10), {.readAt = 25}),
         {PLUGIN, PLUGIN_ERR_STREAM, R(ReasonId::READ_FAILED, nullptr, n::IMAGE_ID, 18, 10),
          "reading 10 bytes of Image ID at 0x12 (18) failed",
          "0x12 (18) の Image ID（10 バイト）の読み取りに失敗しました"}},

        // ---- Colour map ----
        {"a negative colour map length",
         Whole("map.tga", Tga(TgaBuilder(ColorMapped(0x8000)))),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::NEGATIVE_LENGTH, n::COLOR_MAP_DATA, n::COLOR_MAP_LENGTH, 5, 0, -32768),
          "Color Map Length (Color map data) at 0x5 (5) holds -32,768, a negative length",
          "0x5 (5) の Color Map Length (Color map data) の値 -32,768 は負の長さです"}},
        {"a colour map longer than the file",
         Whole("map.tga",
               [] {
                 // 256 entries of 3 bytes claim 768 bytes from 18; 100 bytes follow, so the file
                 // ends at 118.
                 TgaBuilder tga(ColorMapped(256));
                 tga.AppendFill(100);
                 return tga.bytes();
               }()),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::LARGER_THAN_FILE, n::COLOR_MAP_DATA, nullptr, 18, 768, 118),
          "Color map data needs 768 bytes from 0x12 (18), but the file ends at 0x76 (118)",
          "Color map data には 0x12 (18) から 768 バイト必要ですが、ファイルは 0x76 (118) "
          "で終わっています"}},
        {"the seek past the colour map",
         Whole("map.tga",
               [] {
                 // Four entries take 12 bytes, from 18 to 30, and the 2 x 1 image 2 more. The file
                 // is complete, so it fails through the refused seek to 30 and nothing else.
                 TgaBuilder tga(ColorMapped(4));
                 tga.AppendFill(12 + 2);
                 return tga.bytes();
               }(),
               {.seek = 6}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::COLOR_MAP_DATA, nullptr, 30),
          "moving to 0x1E (30) for Color map data failed",
          "Color map data のために 0x1E (30) へ移動できませんでした"}},

        // ---- Image data ----
        {"uncompressed image data longer than the file",
         Whole("raw.tga",
               [] {
                 TgaBuilder tga(TrueColorHeader(10, 10));
                 tga.AppendFill(100);
                 return tga.bytes();
               }()),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::LARGER_THAN_FILE, n::IMAGE_DATA_RAW, nullptr, 18, 300, 118),
          "Image Data(RAW data) needs 300 bytes from 0x12 (18), but the file ends at 0x76 (118)",
          "Image Data(RAW data) には 0x12 (18) から 300 バイト必要ですが、ファイルは 0x76 (118) "
          "で終わっています"}},
        {"the seek past uncompressed image data",
         Whole("raw.tga",
               [] {
                 TgaBuilder tga(TrueColorHeader(2, 1));
                 tga.AppendFill(6);
                 return tga.bytes();
               }(),
               {.seek = 6}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::IMAGE_DATA_RAW, nullptr, 24),
          "moving to 0x18 (24) for Image Data(RAW data) failed",
          "Image Data(RAW data) のために 0x18 (24) へ移動できませんでした"}},
        {"run-length data with nothing after the header",
         Whole("rle.tga", Rle(4, 2, {})),
         {PLUGIN, PLUGIN_ERR_IMAGE_DATA,
          R(ReasonId::RLE_ENDS_EARLY, n::IMAGE_DATA_RLE, nullptr, 18, 0, 0, 2),
          "Image Data(commpressed) ends at 0x12 (18) with 0 of its 2 rows complete",
          "Image Data(commpressed) は 2 行のうち 0 行を終えたところで 0x12 (18) "
          "で終わっています"}},
        {"run-length data that ends after a row",
         Whole("rle.tga", Rle(4, 2, RunPackets(1, 4))),
         {PLUGIN, PLUGIN_ERR_IMAGE_DATA,
          R(ReasonId::RLE_ENDS_EARLY, n::IMAGE_DATA_RLE, nullptr, 22, 0, 1, 2),
          "Image Data(commpressed) ends at 0x16 (22) with 1 of its 2 rows complete",
          "Image Data(commpressed) は 2 行のうち 1 行を終えたところで 0x16 (22) "
          "で終わっています"}},
        {"a packet longer than the file",
         Whole("rle.tga",
               [] {
                 // A raw packet for 128 pixels needs 128 x 3 = 384 bytes, but 10 are given. The
                 // file ends at 18 + 1 + 10 = 29, while the reason names the packet's header at
                 // 18.
                 Bytes packet;
                 PutRawPacket(packet, 128, Bytes(10, 7));
                 return Rle(128, 1, packet);
               }()),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::RLE_PACKET_PAST_END, n::IMAGE_DATA_RLE, nullptr, 18, 384, 29),
          "the packet at 0x12 (18) in Image Data(commpressed) needs 384 bytes of data, but the "
          "file ends at 0x1D (29)",
          "Image Data(commpressed) の 0x12 (18) のパケットには 384 バイトのデータが必要ですが、"
          "ファイルは 0x1D (29) で終わっています"}},
        {"a read error at a packet header",
         Whole("rle.tga", Rle(4, 2, RunPackets(2, 4)), {.readAt = 18}),
         {PLUGIN, PLUGIN_ERR_STREAM, R(ReasonId::READ_FAILED, n::IMAGE_DATA_RLE, nullptr, 18, 1),
          "reading 1 byte of Image Data(commpressed) at 0x12 (18) failed",
          "0x12 (18) の Image Data(commpressed)（1 バイト）の読み取りに失敗しました"}},
        {"the seek past a packet's data",
         Whole("rle.tga", Rle(4, 2, RunPackets(2, 4)), {.seek = 6}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::IMAGE_DATA_RLE, nullptr, 22),
          "moving to 0x16 (22) for Image Data(commpressed) failed",
          "Image Data(commpressed) のために 0x16 (22) へ移動できませんでした"}},
        {"the seek past trailing bytes",
         Whole("trail.tga",
               [] {
                 // 6 bytes of image and 10 that nothing claims. Seek 6 goes over the image to 24,
                 // and seek 7 would go over the rest to 34.
                 TgaBuilder tga(TrueColorHeader(2, 1));
                 tga.AppendFill(6 + 10);
                 return tga.bytes();
               }(),
               {.seek = 7}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::UNKNOWN_DATA, nullptr, 34),
          "moving to 0x22 (34) for Unkown Data failed",
          "Unkown Data のために 0x22 (34) へ移動できませんでした"}},

        // ---- Footer ----
        {"a footer level beyond 13",
         Step("f.tga", GreyWithFooter(0, 0),
              [](StepHarness& h) {
                TgaFooterInfo info{};
                return ReadTgaFooter(h.context(), h.file(), 14, info);
              }),
         {PLUGIN, PLUGIN_ERR_LEVEL,
          R(ReasonId::LEVEL_TOO_DEEP, n::FILE_FOOTER, nullptr, 0, 0, 14, 13),
          "TGA File Footer cannot start at level 14: the deepest level it accepts is 13",
          "TGA File Footer はレベル 14 から始められません（受け付ける最も深いレベルは 13 です）"}},
        {"the seek to the footer",
         Whole("f.tga", GreyWithFooter(0, 0), {.seek = 7}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::FILE_FOOTER, nullptr, 20),
          "moving to 0x14 (20) for TGA File Footer failed",
          "TGA File Footer のために 0x14 (20) へ移動できませんでした"}},
        {"a footer the file cuts short",
         Step("f.tga", GreyWithFooter(0, 0),
              [](StepHarness& h) {
                // The file has 46 bytes. With 50 claimed, the footer is looked for at 50 - 26 = 24
                // and its signature at 24 + 8 = 32, where 14 of the 18 bytes are left.
                h.context().fileSize += 4;  // the footer is looked for 4 bytes too late
                (void)h.file().Seek(20, platform::SEEK_FROM_START);
                TgaFooterInfo info{};
                info.imageDataEnd = 20;
                return ReadTgaFooter(h.context(), h.file(), 1, info);
              }),
         {PLUGIN, PLUGIN_ERR_TGA_FOOTER,
          R(ReasonId::FIELD_CUT_SHORT, n::FILE_FOOTER, n::SIGNATURE, 32, 18, 14),
          "Signature (TGA File Footer) needs 18 bytes at 0x20 (32), but the file holds only 14 of "
          "them",
          "0x20 (32) の Signature (TGA File Footer) には 18 バイト必要ですが、ファイルにはそのうち "
          "14 バイトしかありません"}},
        {"a read error in the footer",
         Whole("f.tga", GreyWithFooter(0, 0), {.readAt = 30}),
         {PLUGIN, PLUGIN_ERR_STREAM, R(ReasonId::READ_FAILED, n::FILE_FOOTER, n::SIGNATURE, 28, 18),
          "reading 18 bytes of Signature (TGA File Footer) at 0x1C (28) failed",
          "0x1C (28) の Signature (TGA File Footer)（18 バイト）の読み取りに失敗しました"}},
        {"the seek back when the last bytes are no footer",
         Whole("f.tga",
               [] {
                 // The file has 50 bytes, so a footer is looked for at 24, by seek 7. The bytes
                 // there are all x and hold no signature, and seek 8 goes back to 20, where the
                 // image data ended.
                 TgaBuilder tga = Grey();
                 tga.AppendFill(30, 'x');
                 return tga.bytes();
               }(),
               {.seek = 8}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::FILE_FOOTER, nullptr, 20),
          "moving to 0x14 (20) for TGA File Footer failed",
          "TGA File Footer のために 0x14 (20) へ移動できませんでした"}},

        // ---- Developer area ----
        {"a developer area level beyond 12",
         Step("d.tga", GreyWithDirectory({}, 0),
              [](StepHarness& h) {
                // These offsets fit together, the directory of 2 bytes lying from 20 to 22, so the
                // level 13 is what the step refuses.
                TgaFooterInfo info{};
                info.developerDirectoryOffset = 20;
                info.footerOffset = 22;
                info.imageDataEnd = 20;
                return ReadDeveloperArea(h.context(), h.file(), 13, info);
              }),
         {PLUGIN, PLUGIN_ERR_LEVEL,
          R(ReasonId::LEVEL_TOO_DEEP, n::DEVELOPER_FIELDS, nullptr, 0, 0, 13, 12),
          "Developer Fields cannot start at level 13: the deepest level it accepts is 12",
          "Developer Fields はレベル 13 から始められません（受け付ける最も深いレベルは 12 です）"}},
        {"a tag count across the limit",
         Whole("d.tga", GreyWithFooter(0, 19)),
         {PLUGIN, PLUGIN_ERR_TGA_FOOTER,
          R(ReasonId::DIRECTORY_PAST_LIMIT, n::DEVELOPER_FIELDS, n::NUMBER_OF_TAGS, 19, 2, 20),
          "the developer directory's tag count at 0x13 (19), 2 bytes long, crosses the developer "
          "area's limit 0x14 (20)",
          "0x13 (19) のデベロッパーディレクトリのタグ数（2 バイト）がデベロッパーエリアの上限 0x14 "
          "(20) を越えています"}},
        {"a directory inside the image data",
         Whole("d.tga", GreyWithFooter(0, 18, 10)),
         {PLUGIN, PLUGIN_ERR_TGA_FOOTER,
          R(ReasonId::DIRECTORY_IN_IMAGE_DATA, n::DEVELOPER_FIELDS, nullptr, 18, 0, 20),
          "the developer directory at 0x12 (18) starts before the image data ends at 0x14 (20)",
          "0x12 (18) のデベロッパーディレクトリが、0x14 (20) で終わる画像データの終わりより前から始"
          "まっています"}},
        {"the seek to the directory",
         Whole("d.tga", GreyWithDirectory({}, 0), {.seek = 8}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::DEVELOPER_FIELDS, nullptr, 20),
          "moving to 0x14 (20) for Developer Fields failed",
          "Developer Fields のために 0x14 (20) へ移動できませんでした"}},
        {"a tag count the file cuts short",
         Step(
             "d.tga",
             [] {
               // A single byte follows the image: the file ends at 21, in the middle of the
               // two-byte tag count at 20.
               Bytes bytes = Tga(Grey());
               bytes.push_back(0);
               return bytes;
             }(),
             [](StepHarness& h) {
               TgaFooterInfo info{};
               info.developerDirectoryOffset = 20;
               info.footerOffset = 100;  // a footer the file no longer reaches
               info.imageDataEnd = 20;
               return ReadDeveloperArea(h.context(), h.file(), 1, info);
             }),
         {PLUGIN, PLUGIN_ERR_DEVELOPER_AREA,
          R(ReasonId::FIELD_CUT_SHORT, n::DEVELOPER_FIELDS, n::NUMBER_OF_TAGS, 20, 2, 1),
          "Number of Tags (Developer Fields) needs 2 bytes at 0x14 (20), but the file holds only "
          "1 of them",
          "0x14 (20) の Number of Tags (Developer Fields) には 2 "
          "バイト必要ですが、ファイルにはそのうち 1 バイトしかありません"}},
        {"a read error in the directory",
         Whole("d.tga", GreyWithDirectory({{1, 0, 0}}, 1), {.readAt = 24}),
         {PLUGIN, PLUGIN_ERR_STREAM,
          R(ReasonId::READ_FAILED, n::DEVELOPER_FIELDS, n::BYTE_OFFSET, 24, 4),
          "reading 4 bytes of Byte Offset (Developer Fields) at 0x18 (24) failed",
          "0x18 (24) の Byte Offset (Developer Fields)（4 バイト）の読み取りに失敗しました"}},
        {"an entry across the limit",
         Whole("d.tga", GreyWithDirectory({{1, 0, 0}}, 3)),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::ENTRY_PAST_LIMIT, n::DEVELOPER_FIELDS, nullptr, 32, 10, 32, 1),
          "developer directory entry 1 at 0x20 (32), 10 bytes long, crosses the developer area's "
          "limit 0x20 (32)",
          "0x20 (32) のデベロッパーディレクトリのエントリ 1（10 "
          "バイト）がデベロッパーエリアの上限 0x20 (32) を越えています"}},
        {"no memory to keep an entry",
         Step("d.tga", GreyWithDirectory({{1, 0, 0}}, 1),
              [](StepHarness& h) {
                TgaFooterInfo info{};
                info.developerDirectoryOffset = 20;
                // 2 bytes of count and 10 of the entry lead from 20 to 32, so directory and footer
                // agree and the refused allocation decides.
                info.footerOffset = 32;
                info.imageDataEnd = 20;
                // The first allocation is the file's read-ahead block, the second the list's
                // first block of entries.
                platform::seam::FailAllocationAt(2);
                return ReadDeveloperArea(h.context(), h.file(), 1, info);
              }),
         {PLUGIN, PLUGIN_ERR_ALLOCATION,
          R(ReasonId::NO_MEMORY_FOR_ENTRY, n::DEVELOPER_FIELDS, nullptr, 0, 0, 0),
          "no memory to keep entry 0 of the developer directory",
          "デベロッパーディレクトリのエントリ 0 を保持するメモリがありません"}},
        {"a developer field across the limit",
         Whole("d.tga", GreyWithDirectory({{1, 10, 100}}, 1)),
         {PLUGIN, PLUGIN_ERR_DEVELOPER_AREA,
          R(ReasonId::FIELD_PAST_LIMIT, n::DEVELOPER_DIRECTORIES, nullptr, 10, 100, 32, 0),
          "the developer field of entry 0, 100 bytes from 0xA (10), crosses the developer area's "
          "limit 0x20 (32)",
          "エントリ 0 のデベロッパーフィールド（0xA (10) から 100 "
          "バイト）がデベロッパーエリアの上限 0x20 (32) を越えています"}},
        {"the stream takes no directory item",
         Step("d.tga", GreyWithDirectory({{1, 0, 0}}, 1),
              [](StepHarness& h) {
                // Directory and limits are sound again. The stream is filled last, just before the
                // step, so the first item of the directory is the one refused.
                TgaFooterInfo info{};
                info.developerDirectoryOffset = 20;
                info.footerOffset = 32;
                info.imageDataEnd = 20;
                FillTheStream(h);
                return ReadDeveloperArea(h.context(), h.file(), 1, info);
              }),
         {STREAM, SF_ERR_ALLOCATION, R(ReasonId::STREAM_REFUSED, n::DEVELOPER_FIELDS),
          "the analysed-data stream took no more records, at the item Developer Fields",
          "解析データのストリームが項目 Developer Fields の記録を受け付けませんでした"}},

        // ---- Extension area ----
        {"an extension area level beyond 13",
         Step("x.tga", GreyWithExtension({}, 0),
              [](StepHarness& h) {
                // The area would fit exactly between 20 and the footer, so nothing but the level
                // stands in the way.
                TgaFooterInfo info{};
                info.extensionAreaOffset = 20;
                info.footerOffset = 20 + 495;
                return ReadExtensionArea(h.context(), h.file(), 14, info);
              }),
         {PLUGIN, PLUGIN_ERR_LEVEL,
          R(ReasonId::LEVEL_TOO_DEEP, n::EXTENSION_AREA, nullptr, 0, 0, 14, 13),
          "Extension Area cannot start at level 14: the deepest level it accepts is 13",
          "Extension Area はレベル 14 から始められません（受け付ける最も深いレベルは 13 です）"}},
        {"an extension area across the footer",
         Whole("x.tga", GreyWithFooter(21, 0)),
         {PLUGIN, PLUGIN_ERR_EXTENSION_AREA,
          R(ReasonId::PAST_FOOTER, n::EXTENSION_AREA, nullptr, 21, 495, 20),
          "Extension Area at 0x15 (21) needs 495 bytes, but the footer starts at 0x14 (20)",
          "0x15 (21) の Extension Area には 495 バイト必要ですが、フッターは 0x14 (20) "
          "から始まっています"}},
        {"the seek to the extension area",
         Whole("x.tga", GreyWithExtension({}, 0), {.seek = 8}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, n::EXTENSION_AREA, nullptr, 20),
          "moving to 0x14 (20) for Extension Area failed",
          "Extension Area のために 0x14 (20) へ移動できませんでした"}},
        {"an extension area the file cuts short",
         Step(
             "x.tga",
             [] {
               // The file ends at 120. Size and author name take the area's first 43 bytes, which
               // puts Author Comments at 63, with 120 - 63 = 57 bytes left.
               TgaBuilder tga = Grey();
               tga.AppendFill(100);
               return tga.bytes();
             }(),
             [](StepHarness& h) {
               TgaFooterInfo info{};
               info.extensionAreaOffset = 20;
               info.footerOffset = 20 + 495;  // a footer the file no longer reaches
               return ReadExtensionArea(h.context(), h.file(), 1, info);
             }),
         {PLUGIN, PLUGIN_ERR_EXTENSION_AREA,
          R(ReasonId::FIELD_CUT_SHORT, n::EXTENSION_AREA, n::AUTHOR_COMMENTS, 63, 255, 57),
          "Author Comments (Extension Area) needs 255 bytes at 0x3F (63), but the file holds only "
          "57 of them",
          "0x3F (63) の Author Comments (Extension Area) には 255 "
          "バイト必要ですが、ファイルにはそのうち 57 バイトしかありません"}},
        {"a read error in the extension area",
         Whole("x.tga", GreyWithExtension({}, 0), {.readAt = 20 + 420}),
         {PLUGIN, PLUGIN_ERR_STREAM,
          R(ReasonId::READ_FAILED, n::EXTENSION_AREA, n::JOB_TIME, 440, 6),
          "reading 6 bytes of Job Time (Extension Area) at 0x1B8 (440) failed",
          "0x1B8 (440) の Job Time (Extension Area)（6 バイト）の読み取りに失敗しました"}},
        {"the seek past a text field",
         Whole("x.tga", GreyWithExtension({}, 0), {.seek = 9}),
         {PLUGIN, PLUGIN_ERR_FILE_READ,
          R(ReasonId::SEEK_FAILED, n::EXTENSION_AREA, n::AUTHOR_NAME, 63),
          "moving to 0x3F (63) for Author Name (Extension Area) failed",
          "Author Name (Extension Area) のために 0x3F (63) へ移動できませんでした"}},
        {"the seek to a table",
         Whole("x.tga", GreyWithExtension(stampAfterArea, 10), {.seek = 13}),
         {PLUGIN, PLUGIN_ERR_FILE_READ,
          R(ReasonId::SEEK_FAILED, n::EXTENSION_AREA, n::POSTAGE_STAMP_IMAGE, 515),
          "moving to 0x203 (515) for Postage Stamp Image (Extension Area) failed",
          "Postage Stamp Image (Extension Area) のために 0x203 (515) へ移動できませんでした"}},
        {"a table that ends before it starts",
         Whole("x.tga", GreyWithExtension(tablesOutOfOrder, 100)),
         {PLUGIN, PLUGIN_ERR_EXTENSION_AREA,
          R(ReasonId::TABLE_ENDS_BEFORE_START, n::SCAN_LINE_TABLE, nullptr, 600, 0, 515),
          "Scan Line Table at 0x258 (600) would end at 0x203 (515), before it starts",
          "0x258 (600) の Scan Line Table は、始まりより前の 0x203 (515) "
          "で終わることになります"}},
        {"a colour correction table across the footer",
         Whole("x.tga", GreyWithExtension(correctionNearFooter, 10)),
         {PLUGIN, PLUGIN_ERR_EXTENSION_AREA,
          R(ReasonId::PAST_FOOTER, n::COLOR_CORRECTION_TABLE, nullptr, 515, 2048, 525),
          "Color Correction Table at 0x203 (515) needs 2,048 bytes, but the footer starts at 0x20D "
          "(525)",
          "0x203 (515) の Color Correction Table には 2,048 バイト必要ですが、フッターは 0x20D "
          "(525) から始まっています"}},

        // ---- Sun raster ----
        {"a raster shorter than its header",
         Whole("s.ras", RasterPrefix(24)),
         {PLUGIN, PLUGIN_ERR_FORMAT, R(ReasonId::SHORTER_THAN_HEADER, nullptr, nullptr, 0, 32, 24),
          "a Sun raster header needs 32 bytes, but the file has only 24",
          "Sun raster のヘッダーには 32 バイト必要ですが、ファイルは 24 バイトしかありません"}},
        {"a header word the file cuts short",
         Step("s.ras", RasterPrefix(24),
              [](StepHarness& h) {
                // 40 is claimed where the file has 24, so the check against the 32-byte header
                // passes and the seventh word, at 24, is the first one missing.
                return AnalyzeSunRaster(h.context(), h.file(), 40, ByteOrder::BIG);
              }),
         {PLUGIN, PLUGIN_ERR_FORMAT, R(ReasonId::FIELD_CUT_SHORT, nullptr, "Maptype", 24, 4, 0),
          "Maptype needs 4 bytes at 0x18 (24), but the file holds only 0 of them",
          "0x18 (24) の Maptype には 4 バイト必要ですが、ファイルにはそのうち 0 "
          "バイトしかありません"}},
        {"a read error in the raster header",
         Whole("s.ras", Raster({}, 8), {.readAt = 8}),
         {PLUGIN, PLUGIN_ERR_STREAM, R(ReasonId::READ_FAILED, nullptr, "Height", 8, 4),
          "reading 4 bytes of Height at 0x8 (8) failed",
          "0x8 (8) の Height（4 バイト）の読み取りに失敗しました"}},
        {"a raster colour map longer than the file",
         Whole("s.ras", Raster(withMap, 100)),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::LARGER_THAN_FILE, "Color Map", nullptr, 32, 768, 132),
          "Color Map needs 768 bytes from 0x20 (32), but the file ends at 0x84 (132)",
          "Color Map には 0x20 (32) から 768 バイト必要ですが、ファイルは 0x84 (132) "
          "で終わっています"}},
        {"raster image data longer than the file",
         Whole("s.ras", Raster(withLength, 50)),
         {PLUGIN, PLUGIN_ERR_FORMAT,
          R(ReasonId::LARGER_THAN_FILE, "Image Data", nullptr, 32, 128, 82),
          "Image Data needs 128 bytes from 0x20 (32), but the file ends at 0x52 (82)",
          "Image Data には 0x20 (32) から 128 バイト必要ですが、ファイルは 0x52 (82) "
          "で終わっています"}},
        {"the seek past raster image data",
         Whole("s.ras", Raster(withLength, 128), {.seek = 6}),
         {PLUGIN, PLUGIN_ERR_FILE_READ, R(ReasonId::SEEK_FAILED, "Image Data", nullptr, 160),
          "moving to 0xA0 (160) for Image Data failed",
          "Image Data のために 0xA0 (160) へ移動できませんでした"}},
    };
  }();
  return cases;
}

// FormatReason cuts a text that does not fit. A sentence longer than 511 bytes would thus differ
// from the expected one, and the buffer would have to grow.
std::string Text(const Reason& reason, std::uint32_t language) {
  char text[512];
  FormatReason(reason, language, text, sizeof text);
  return text;
}

// Structure and field may be null, from which no std::string can be made. Turning them into
// strings also compares the characters rather than the addresses.
std::string Name(const char* name) {
  return name == nullptr ? "(none)" : name;
}

class FailureSiteTest : public ::testing::TestWithParam<SiteCase> {
 protected:
  // An ASSERT can end a test while faults are armed; clearing them here keeps them from the next
  // row.
  void TearDown() override { ClearFaults(); }
  TempDir dir_;
};

TEST_P(FailureSiteTest, EndsWithItsCodeAndItsReason) {
  const Expected& expected = GetParam().expected;
  LastError exported;
  const Status status = GetParam().run.run(dir_, &exported);
  ASSERT_FALSE(status.ok());
  const Failure& failure = status.failure();
  EXPECT_EQ(failure.table, expected.table);
  EXPECT_EQ(failure.code, expected.code);
  // Table NONE marks a row that ran a step alone. For the others the host's last-error state must
  // agree with the diagnosis, since a host explains the one by the other.
  if (exported.table != MessageTable::NONE) {
    EXPECT_EQ(exported.table, failure.table) << "the export ended otherwise";
    EXPECT_EQ(exported.code, failure.code) << "the export ended otherwise";
  }
  const Reason& reason = failure.reason;
  EXPECT_EQ(static_cast<int>(reason.id), static_cast<int>(expected.reason.id))
      << ReasonName(reason.id);
  EXPECT_EQ(Name(reason.structure), Name(expected.reason.structure));
  EXPECT_EQ(Name(reason.field), Name(expected.reason.field));
  EXPECT_EQ(reason.offset, expected.reason.offset);
  EXPECT_EQ(reason.size, expected.reason.size);
  EXPECT_EQ(reason.values[0], expected.reason.values[0]);
  EXPECT_EQ(reason.values[1], expected.reason.values[1]);
  EXPECT_EQ(Text(reason, LANGUAGE_ENGLISH), expected.english);
  // The plug-in words Japanese in code page 932, while the table above is written in UTF-8, so the
  // text is converted before it is compared.
  EXPECT_EQ(Cp932ToUtf8(Text(reason, LANGUAGE_JAPANESE)), expected.japanese);
}

// GoogleTest accepts letters, digits and underscores in these names and wants them distinct. Each
// word's first letter is raised and other characters are dropped: "a file of 4 GiB" becomes
// AFileOf4GiB, and "a packet's data" would give APacketSData, as the apostrophe starts a new word.
std::string CaseName(const ::testing::TestParamInfo<SiteCase>& info) {
  std::string name;
  bool upper = true;
  for (const char* c = info.param.label; *c != '\0'; ++c) {
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
      name += upper && *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, FailureSiteTest, ::testing::ValuesIn(Cases()), CaseName);

// zda-dump's views of a failure, whichever way it came about: the tree and the JSON document
// name the reason in words with its place in hexadecimal and decimal, and its figures.
TEST_P(FailureSiteTest, ZdaDumpsViewsNameTheReason) {
  LastError exported;
  // The site is run anew, and the result for the views is then filled in by hand. That way
  // failures that need a fault or a single step are rendered too, which a plain run of zda-dump
  // could not show.
  const Status status = GetParam().run.run(dir_, &exported);
  ASSERT_FALSE(status.ok());
  for (const std::uint32_t language : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
    dump::FileResult result;
    result.path = "failing.tga";
    result.language = language;
    result.fileSize = 100;
    (void)SelectLanguage(language);
    // A code is a number within its table, so the failure's table decides where the message is
    // looked up. The language was selected just before, as these calls take no language
    // themselves.
    result.analysis.message = status.failure().table == MessageTable::STREAM
                                  ? StreamMessageText(status.failure().code)
                                  : PluginMessageText(status.failure().code);
    dump::Diagnosis diagnosis;
    diagnosis.failure = status.failure();
    diagnosis.message = result.analysis.message;
    diagnosis.text = Text(status.failure().reason, language);
    result.diagnosis = diagnosis;
    // The text put in for Japanese is in code page 932 and these words are UTF-8, so a match also
    // shows that the view converts.
    const std::string words =
        language == LANGUAGE_ENGLISH ? GetParam().expected.english : GetParam().expected.japanese;
    const std::string tree = dump::RenderTree(result, false);
    EXPECT_NE(tree.find(words), std::string::npos) << tree;
    EXPECT_NE(tree.find(ReasonName(status.failure().reason.id)), std::string::npos) << tree;
    const Reason& reason = status.failure().reason;
    if (ReasonHasPlace(reason.id)) {
      char place[64];
      // At least four hexadecimal digits: 20 gives "0x0014 (20)". The sentence itself writes "0x14
      // (20)", so it cannot satisfy this search in its place.
      std::snprintf(place, sizeof place, "0x%04llX (%llu)",
                    static_cast<unsigned long long>(reason.offset),
                    static_cast<unsigned long long>(reason.offset));
      EXPECT_NE(tree.find(place), std::string::npos) << tree;
    }
    std::ostringstream json;
    dump::WriteFileJson(result, json);
    const auto document = nlohmann::json::parse(json.str());
    EXPECT_EQ(document["diagnosis"]["code"], status.failure().code);
    EXPECT_EQ(document["diagnosis"]["reason"], ReasonName(reason.id));
    EXPECT_EQ(document["diagnosis"]["text"], words);
  }
  (void)SelectLanguage(LANGUAGE_JAPANESE);
}

// The rows a file fails of itself, through zda-dump as a user runs it: the plug-in fails, and
// zda-dump's own run of the same analysis gives the reason with the plug-in's code.
std::vector<SiteCase> FilesThatFailAlone() {
  std::vector<SiteCase> rows;
  for (const SiteCase& row : Cases()) {
    // Keeps the order of the table. SetUpTestSuite and the test both call this, and the position
    // in the result is what links a row to its file.
    if (row.run.file) rows.push_back(row);
  }
  return rows;
}

// What zda-dump answers of one file: its --json document, its part of the tree, and the whole
// standard error of the run that gave the tree.
struct ZdaDumpAnswer {
  nlohmann::json document;
  std::string tree;
  int jsonStatus = -1;
  int treeStatus = -1;
  std::string treeErr;
};

// Every row's file is written once and each view runs once a language over all of them, rather
// than twice a row: a run of zda-dump is dear under memcheck.
class ZdaDumpFailureTest : public ::testing::TestWithParam<SiteCase> {
 protected:
  // GoogleTest calls this once before the suite's first test. It leaves the files written and the
  // answers sorted by language and path, and the tests then just look them up.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    std::vector<std::string> paths;
    for (const SiteCase& row : FilesThatFailAlone()) {
      // A folder a row, as rows may share a file's name.
      paths.push_back(dir_->Write(std::to_string(paths.size()) + "/" + row.run.file->name,
                                  row.run.file->bytes));
    }
    for (const char* lang : {"en", "ja"}) {
      std::vector<std::string> json = {"--json", "--lang", lang};
      std::vector<std::string> tree = {"--color=never", "--lang", lang};
      json.insert(json.end(), paths.begin(), paths.end());
      tree.insert(tree.end(), paths.begin(), paths.end());
      const Outcome jsonRun = RunProgram(ZDA_DUMP_FILE, json);
      const Outcome treeRun = RunProgram(ZDA_DUMP_FILE, tree);
      std::istringstream documents(jsonRun.out);
      std::map<std::string, ZdaDumpAnswer>& answers = answers_[lang];
      // One document a line. Each is filed under the path it names and not by its position, so a
      // line that cannot be read costs its own row and does not shift the others.
      for (std::string line; std::getline(documents, line);) {
        nlohmann::json document = nlohmann::json::parse(line, nullptr, false);
        if (!document.is_object() || !document["path"].is_string()) continue;
        ZdaDumpAnswer& answer = answers[document["path"].get<std::string>()];
        answer.document = std::move(document);
        answer.jsonStatus = jsonRun.status;
      }
      // The tree's part of a file runs from its heading to the next file's.
      for (std::size_t index = 0; index < paths.size(); ++index) {
        // A heading is the path, two spaces and a bracket, which tells it from another mention of
        // the path.
        const std::size_t begin = treeRun.out.find(paths[index] + "  (");
        // The last file's part goes to the end of the output: substr cuts a count that reaches too
        // far. The same happens if the next heading is not found.
        const std::size_t end = index + 1 < paths.size()
                                    ? treeRun.out.find(paths[index + 1] + "  (")
                                    : std::string::npos;
        ZdaDumpAnswer& answer = answers[paths[index]];
        if (begin != std::string::npos) answer.tree = treeRun.out.substr(begin, end - begin);
        answer.treeStatus = treeRun.status;
        answer.treeErr = treeRun.err;
      }
    }
    paths_ = std::move(paths);
  }
  // Runs after the suite's last test. The members are static, so nothing else would release the
  // folder and the answers before the program ends.
  static void TearDownTestSuite() {
    answers_.clear();
    paths_.clear();
    dir_.reset();
  }

  // The answer for this row's file in a language.
  static const ZdaDumpAnswer& Answer(const std::string& lang, std::size_t row) {
    // at throws for a row without a path, while the maps add an empty answer for an unknown key.
    // Such an answer has status -1 and no document, so the test reports it as a failure.
    return answers_[lang][paths_.at(row)];
  }

  // Static because GoogleTest builds a new fixture object for each test, while the files and
  // answers are shared by the whole suite.
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::vector<std::string> paths_;
  static inline std::map<std::string, std::map<std::string, ZdaDumpAnswer>> answers_;
};

TEST_P(ZdaDumpFailureTest, NamesTheReasonWithThePluginsCode) {
  const std::vector<SiteCase> rows = FilesThatFailAlone();
  // The parameter does not know its position, so the row is found by its label. The position then
  // leads to the file through paths_, which was filled from the same list.
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const SiteCase& each) {
    return std::string(each.label) == GetParam().label;
  });
  ASSERT_NE(row, rows.end());
  const std::size_t index = static_cast<std::size_t>(row - rows.begin());
  const Expected& expected = GetParam().expected;
  for (const char* lang : {"en", "ja"}) {
    SCOPED_TRACE(lang);
    const ZdaDumpAnswer& run = Answer(lang, index);
    // One status stands for the run over all the files; as each of them fails, it is 1.
    EXPECT_EQ(run.jsonStatus, 1);
    const nlohmann::json& document = run.document;
    ASSERT_TRUE(document.is_object()) << paths_.at(index);
    ASSERT_FALSE(document["diagnosis"].is_null()) << document.dump();
    const auto& diagnosis = document["diagnosis"];
    // The plug-in's message is the one of the code zda-dump's analysis ended with.
    EXPECT_EQ(diagnosis["message"], document["message"]);
    EXPECT_EQ(diagnosis["code"], expected.code);
    EXPECT_EQ(diagnosis["table"], expected.table == MessageTable::STREAM ? "stream" : "plugin");
    EXPECT_EQ(diagnosis["reason"], ReasonName(expected.reason.id));
    if (ReasonHasPlace(expected.reason.id)) {
      EXPECT_EQ(diagnosis["offset"], expected.reason.offset);
      EXPECT_EQ(diagnosis["size"], expected.reason.size);
    }
    // The reason's words, then what zda-dump finds of its cause, when it finds one.
    const std::string words =
        std::string(lang) == std::string("en") ? expected.english : expected.japanese;
    const std::string text = diagnosis["text"].get<std::string>();
    // The expected sentence must come first. What may follow is the cause that zda-dump adds, set
    // off by a semicolon in English or a full stop in Japanese.
    EXPECT_EQ(text.substr(0, words.size()), words);
    if (text.size() > words.size()) {
      EXPECT_TRUE(text.substr(words.size()).starts_with(std::string(lang) == "en" ? "; " : "。"))
          << text;
    }
    EXPECT_EQ(run.treeStatus, 1);
    EXPECT_NE(run.tree.find(text), std::string::npos) << run.tree;
    EXPECT_NE(run.treeErr.find(paths_.at(index) + ": " + document["message"].get<std::string>()),
              std::string::npos)
        << run.treeErr;
  }
}

INSTANTIATE_TEST_SUITE_P(FilesAlone, ZdaDumpFailureTest, ::testing::ValuesIn(FilesThatFailAlone()),
                         CaseName);

// Every kind of reason is worded in both languages, with a stable name, and a template names
// only placeholders it has: rendering a reason that fills every figure leaves no brace behind.
TEST(ReasonTextTest, EveryKindIsWordedInBothLanguages) {
  // COUNT ends the list, so a kind added before it is tested without a change here.
  for (int id = 0; id < static_cast<int>(ReasonId::COUNT); ++id) {
    // Each figure is filled and differs from the others, so no template runs short of a value.
    const Reason reason{static_cast<ReasonId>(id), "S", "F", 0x1F0, 2, {0x1F1, 3}};
    SCOPED_TRACE(ReasonName(reason.id));
    for (std::uint32_t language : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
      const std::string text = Cp932ToUtf8(Text(reason, language));
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << text;
      EXPECT_EQ(text.find("<invalid>"), std::string::npos);
    }
    EXPECT_NE(std::string(ReasonName(reason.id)), "");
  }
}

// A buffer too small for the text cuts it at a character boundary: no half of a Japanese
// character is left at the end.
TEST(ReasonTextTest, ACutTextEndsOnACharacterBoundary) {
  const Reason reason{ReasonId::FILE_NOT_OPENED};
  // The text is longer than 39 bytes, so each size cuts it. Its first characters take two bytes
  // each: a buffer of 4 has room for 3 bytes and the terminator, and the length must be 2, not 3.
  // Size 1 leaves room for the terminator alone.
  for (std::size_t size = 1; size < 40; ++size) {
    char text[40];
    const std::size_t length = FormatReason(reason, LANGUAGE_JAPANESE, text, size);
    EXPECT_LT(length, size);
    EXPECT_EQ(text[length], '\0');
    EXPECT_NE(Cp932ToUtf8(std::string(text, length)), "<invalid>") << size;
  }
}

}  // namespace
}  // namespace zda::test
