#include "run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <sstream>

#include "host/system/arguments.h"
#include "host/system/checked_output.h"
#include "host/system/console.h"
#include "host/system/output_file.h"
#include "host/system/processes.h"
#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"
#include "report_record.h"

namespace zda::dump {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_FLAGGED = 1;
constexpr int EXIT_CANNOT_RUN = 2;

// Files handed to one worker ahead of its answers, so that it never waits for the parent: enough
// for about a millisecond of its work, and at least two, at most sixteen. Large files are handed
// out two at a time, so that no worker holds a queue of them while another has nothing to do.
constexpr std::size_t FILES_PER_WORKER_LEAST = 2;
constexpr std::size_t FILES_PER_WORKER_MOST = 16;
constexpr double QUEUED_SECONDS = 0.001;
// Files between the one written last and the newest one taken from the list, at least.
constexpr std::size_t WINDOW_PER_WORKER = 32;
constexpr std::size_t WINDOW_LEAST = 64;
// A worker that ends before it is ready this many times in a row: the workers cannot run.
constexpr int FAILED_STARTS_LIMIT = 3;
// The progress line appears once a run has taken this long, and changes this often.
constexpr auto PROGRESS_AFTER = std::chrono::seconds(1);
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(200);

struct Slot {
  std::uint64_t position = 0;
  std::string path;   // for the plug-in
  std::string shown;  // in the output
  bool walked = false;
  bool done = false;
  Answer answer = Answer::OK;
  bool notRecognised = false;
  FileOutput output;
  std::optional<ReportEntry> entry;  // with --report
};

struct Worker {
  std::size_t child = 0;
  bool ready = false;
  std::deque<std::uint64_t> inFlight;  // positions sent and not answered, oldest first
  Clock::time_point currentSince;      // when it began on inFlight.front()
  double secondsPerFile = 0;           // a running average of its recent files; 0 until known
  RecordReader answers;

  std::size_t Capacity() const {
    if (secondsPerFile <= 0) return FILES_PER_WORKER_LEAST;
    const double files = QUEUED_SECONDS / secondsPerFile + 1;
    return files >= static_cast<double>(FILES_PER_WORKER_MOST)
               ? FILES_PER_WORKER_MOST
               : std::max(FILES_PER_WORKER_LEAST, static_cast<std::size_t>(files));
  }
};

LineFormat Format(const CheckSettings& settings) {
  LineFormat format;
  format.json = settings.json;
  format.colour = settings.colour;
  format.ci = settings.ci;
  format.junit = !settings.junit.empty();
  format.summary = settings.summary;
  return format;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

class CheckRunner {
 public:
  CheckRunner(const CheckSettings& settings, CheckInputs& inputs, std::string stdinPath,
              std::vector<std::string> workerArguments, std::filesystem::path program)
      : settings_(settings),
        inputs_(inputs),
        stdinPath_(std::move(stdinPath)),
        workerArguments_(std::move(workerArguments)),
        program_(std::move(program)),
        jobs_(settings.jobs),
        window_(std::max(WINDOW_LEAST, WINDOW_PER_WORKER * settings.jobs)),
        started_(Clock::now()),
        progress_(StderrIsTerminal()),
        writer_(Format(settings), settings.shown) {}

  int Run() {
    std::string reason;
    if (!junit_.Open(settings_.junit, &reason)) {
      std::fprintf(stderr, "zda-dump: cannot write --junit %s: %s\n",
                   DisplayArgument(settings_.junit).c_str(), TerminalSafe(reason).c_str());
      return EXIT_CANNOT_RUN;
    }
    for (;;) {
      // The lines written first make room in the window for the files taken next.
      WriteFinished();
      Fill();
      if (stop_) {
        ClearProgress();
        std::fprintf(stderr, "zda-dump: %s\n", TerminalSafe(*stop_).c_str());
        return EXIT_CANNOT_RUN;
      }
      if (!Dispatch()) return EXIT_CANNOT_RUN;
      WriteFinished();  // a folder that cannot be read is done as it is taken
      if (exhausted_ && slots_.empty()) break;
      Wait();
      if (failedStarts_ >= FAILED_STARTS_LIMIT) {
        ClearProgress();
        std::fprintf(stderr, "zda-dump: the check workers cannot start: %s\n",
                     TerminalSafe(lastStartFailure_).c_str());
        return EXIT_CANNOT_RUN;
      }
      ShowProgress();
    }
    ClearProgress();
    summary_.seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    writer_.Summary(summary_, settings_.rules);
    if (!junit_.Write(summary_, writer_.TestCases(), &reason)) {
      std::fprintf(stderr, "zda-dump: cannot write --junit %s: %s\n",
                   DisplayArgument(settings_.junit).c_str(), TerminalSafe(reason).c_str());
      return EXIT_FLAGGED;
    }
    if (!settings_.report.empty() && !WriteReport()) return EXIT_FLAGGED;
    // A check of nothing passes nothing: a CI job whose folder holds no image, or only textures
    // under other names, hears of it. (A shard of a short list may hold nothing: the other shards
    // judge the files.)
    if (summary_.files == 0 && settings_.shard.count == 1) {
      std::fprintf(stderr, "zda-dump: no file was judged%s\n",
                   summary_.leftOut == 0 ? ""
                                         : ("; " + LeftOutText(summary_.leftOut) +
                                            " (--as tga takes TGA files under other names)")
                                               .c_str());
      return EXIT_FLAGGED;
    }
    if (summary_.fail > 0 || (settings_.failOn == FailOn::WARN && summary_.warn > 0))
      return EXIT_FLAGGED;
    return EXIT_CLEAN;
  }

 private:
  // Takes files from the list until the window is full; those of other shards are passed over.
  void Fill() {
    while (!exhausted_ && slots_.size() < window_) {
      std::optional<CheckInput> input = inputs_.Next();
      if (!input) {
        exhausted_ = true;
        if (const std::optional<std::string>& failure = inputs_.ListFailure()) {
          stop_ = "cannot read --files-from " + DisplayArgument(settings_.walk.filesFrom) + ": " +
                  *failure;
        }
        return;
      }
      if (input->position % settings_.shard.count != settings_.shard.index - 1) continue;
      Slot slot;
      slot.position = input->position;
      slot.shown = input->path;
      slot.path = input->standardInput ? stdinPath_ : input->path;
      slot.walked = input->walked;
      if (input->unreadableFolder) {
        Finish(slot, FailedFile(slot.position, slot.shown, FAIL_FOLDER_NOT_READ,
                                *input->unreadableFolder));
      } else if (IsOutput(slot.path)) {
        stop_ = "-o " + DisplayArgument(settings_.output) + " is the file " +
                DisplayArgument(slot.shown) +
                " that the check reads, which writing would destroy; nothing written";
        return;
      } else {
        waiting_.push_back(slot.position);
      }
      slots_.push_back(std::move(slot));
    }
  }

  // Whether a file the check is about to read is the file of -o (a file met in a folder, which
  // the arguments could not show).
  bool IsOutput(const std::string& path) const {
    if (!settings_.outputIdentity) return false;
    const std::optional<FileIdentity> identity = IdentifyFile(ArgumentPath(path));
    return identity && *identity == *settings_.outputIdentity;
  }

  Slot* Find(std::uint64_t position) {
    const auto found = std::lower_bound(
        slots_.begin(), slots_.end(), position,
        [](const Slot& slot, std::uint64_t wanted) { return slot.position < wanted; });
    return found != slots_.end() && found->position == position ? &*found : nullptr;
  }

  void Finish(Slot& slot, const CheckResult& result) {
    slot.done = true;
    slot.answer = result.verdict == Verdict::FAIL   ? Answer::FAIL
                  : result.verdict == Verdict::WARN ? Answer::WARN
                                                    : Answer::OK;
    slot.notRecognised = result.notRecognised;
    slot.output = WriteFileOutput(result, Format(settings_));
    if (!settings_.report.empty()) slot.entry = ReportEntryOf(result);
  }

  // The report of the whole run, in the place of the file it names once it is written whole.
  bool WriteReport() {
    RunFacts facts = settings_.facts;
    facts.processors = ProcessorCount();
    facts.jobs = static_cast<unsigned>(jobs_);
    facts.seconds = summary_.seconds;
    facts.leftOut = summary_.leftOut;
    std::ostringstream text;
    if (ReportIsCsv(settings_.report)) {
      WriteReportCsv(text, entries_);
    } else {
      WriteReportHtml(text, entries_, facts);
    }
    const std::string bytes = text.str();
    std::string reason;
    std::unique_ptr<ReplacingFile> file =
        ReplacingFile::Open(ArgumentPath(settings_.report), &reason);
    if (file && std::fwrite(bytes.data(), 1, bytes.size(), file->Stream()) != bytes.size()) {
      reason = "a write failed";
      file.reset();
    }
    if (file && file->Commit(&reason)) return true;
    std::fprintf(stderr, "zda-dump: cannot write the report %s: %s\n",
                 DisplayArgument(settings_.report).c_str(), TerminalSafe(reason).c_str());
    return false;
  }

  // A worker that cannot start (a limit on processes) leaves the check to those that did: said
  // once, and only a check without any worker cannot run.
  bool StartWorker() {
    std::string reason;
    const std::optional<std::size_t> child = children_.Start(program_, workerArguments_, &reason);
    if (!child) {
      ClearProgress();
      if (workers_.empty()) {
        std::fprintf(stderr, "zda-dump: %s\n", TerminalSafe(reason).c_str());
        return false;
      }
      std::fprintf(stderr, "zda-dump: %s; the check goes on with %zu of %zu workers\n",
                   TerminalSafe(reason).c_str(), workers_.size(), jobs_);
      jobs_ = workers_.size();
      return false;
    }
    Worker worker;
    worker.child = *child;
    workers_.push_back(std::move(worker));
    return true;
  }

  // Starts workers while more files wait than the workers starting up will take, then hands the
  // waiting files to the ready workers one at a time in turn, so that a few large files spread
  // over the workers. False when no worker can be started.
  bool Dispatch() {
    while (workers_.size() < jobs_ && waiting_.size() > Unready()) {
      if (!StartWorker() && workers_.empty()) return false;
    }
    const Clock::time_point now = Clock::now();
    for (bool handed = true; handed && !waiting_.empty();) {
      handed = false;
      for (Worker& worker : workers_) {
        if (!worker.ready || worker.inFlight.size() >= worker.Capacity() || waiting_.empty()) {
          continue;
        }
        const std::uint64_t position = waiting_.front();
        waiting_.pop_front();
        const Slot* slot = Find(position);
        if (slot == nullptr || slot->done) continue;
        if (worker.inFlight.empty()) worker.currentSince = now;
        worker.inFlight.push_back(position);
        children_.Send(worker.child,
                       EncodeRequest({position, slot->walked, slot->path, slot->shown}));
        handed = true;
      }
    }
    children_.Flush();
    return true;
  }

  std::size_t Unready() const {
    return static_cast<std::size_t>(std::count_if(
        workers_.begin(), workers_.end(), [](const Worker& worker) { return !worker.ready; }));
  }

  void WriteFinished() {
    bool cleared = false;
    while (!slots_.empty() && slots_.front().done) {
      Slot& slot = slots_.front();
      if (slot.answer != Answer::SKIP) {
        if (!cleared) ClearProgress();
        cleared = true;
        writer_.File(VerdictOfAnswer(slot.answer), slot.output);
        summary_.Count(VerdictOfAnswer(slot.answer), slot.notRecognised);
        if (slot.entry) entries_.push_back(std::move(*slot.entry));
      } else {
        ++summary_.leftOut;
      }
      slots_.pop_front();
    }
  }

  // Until an answer comes, a worker ends or the first file's time is up.
  void Wait() {
    const Clock::time_point now = Clock::now();
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(PROGRESS_EVERY);
    if (settings_.timeoutSeconds > 0) {
      for (const Worker& worker : workers_) {
        if (worker.inFlight.empty()) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            worker.currentSince + Limit() - now);
        timeout =
            std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), timeout);
      }
    }
    ended_.clear();
    children_.Wait(timeout, [&](std::size_t child, std::string_view output, bool ended) {
      Worker* worker = WorkerOf(child);
      if (worker == nullptr) return;
      if (ended) {
        ended_.push_back(child);
        return;
      }
      Take(*worker, output);
    });
    for (const std::size_t child : ended_) {
      if (Worker* worker = WorkerOf(child)) Crashed(*worker, children_.EndOf(child));
    }
    StopOverdue();
  }

  Clock::duration Limit() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(settings_.timeoutSeconds));
  }

  Worker* WorkerOf(std::size_t child) {
    for (Worker& worker : workers_) {
      if (worker.child == child) return &worker;
    }
    return nullptr;
  }

  void Take(Worker& worker, std::string_view output) {
    worker.answers.Feed(output);
    while (std::optional<WorkAnswer> answer = worker.answers.NextAnswer()) {
      if (answer->answer == Answer::READY) {
        worker.ready = true;
        failedStarts_ = 0;
        continue;
      }
      if (worker.inFlight.empty() || worker.inFlight.front() != answer->position) {
        worker.answers = RecordReader();
        Replace(worker, nullptr, "");  // not the file it was given: it cannot be trusted
        return;
      }
      worker.inFlight.pop_front();
      const Clock::time_point now = Clock::now();
      const double seconds = std::chrono::duration<double>(now - worker.currentSince).count();
      worker.secondsPerFile =
          worker.secondsPerFile <= 0 ? seconds : 0.8 * worker.secondsPerFile + 0.2 * seconds;
      worker.currentSince = now;
      std::optional<ReportEntry> entry;
      if (!settings_.report.empty() && answer->answer != Answer::SKIP) {
        entry = DecodeReportEntry(answer->entry);
        if (!entry) {
          Replace(worker, nullptr, "");  // an answer it cannot have meant
          return;
        }
      }
      if (Slot* slot = Find(answer->position)) {
        slot->entry = std::move(entry);
        slot->done = true;
        slot->answer = answer->answer;
        slot->notRecognised = answer->notRecognised;
        slot->output = {std::move(answer->line), std::move(answer->junit)};
      }
    }
    if (worker.answers.Broken()) Replace(worker, nullptr, "");
  }

  void Crashed(Worker& worker, const std::string& end) {
    if (!worker.ready) {
      ++failedStarts_;
      lastStartFailure_ = "a worker ended before it was ready (" + end + ")";
    }
    Replace(worker, FAIL_ANALYSIS_CRASHED,
            "the process analysing the file ended without an answer: " + end);
  }

  void StopOverdue() {
    if (settings_.timeoutSeconds <= 0) return;
    const Clock::time_point now = Clock::now();
    std::vector<std::size_t> overdue;
    for (const Worker& worker : workers_) {
      if (!worker.inFlight.empty() && now - worker.currentSince >= Limit()) {
        overdue.push_back(worker.child);
      }
    }
    for (const std::size_t child : overdue) {
      if (Worker* worker = WorkerOf(child)) {
        Replace(*worker, FAIL_ANALYSIS_TIMED_OUT,
                "the analysis took longer than " + Seconds(settings_.timeoutSeconds) +
                    " s and was stopped (--timeout)");
      }
    }
  }

  // The worker is gone: the file it was on fails with the reason given (when one is), the others
  // it held go back to the front of the queue, in order, and the worker leaves the pool; Dispatch
  // starts another when there is work for it.
  void Replace(Worker& worker, const char* id, const std::string& text) {
    children_.Stop(worker.child);
    if (!worker.inFlight.empty() && id != nullptr) {
      if (Slot* slot = Find(worker.inFlight.front())) {
        Finish(*slot, FailedFile(slot->position, slot->shown, id, text));
      }
      worker.inFlight.pop_front();
    }
    waiting_.insert(waiting_.begin(), worker.inFlight.begin(), worker.inFlight.end());
    const std::size_t child = worker.child;
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(),
                                  [child](const Worker& each) { return each.child == child; }),
                   workers_.end());
  }

  void ShowProgress() {
    if (!progress_) return;
    const Clock::time_point now = Clock::now();
    if (now - started_ < PROGRESS_AFTER || now - lastProgress_ < PROGRESS_EVERY) return;
    lastProgress_ = now;
    FlushOutput();
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char text[160];
    std::snprintf(text, sizeof text, "\r%llu %s checked: %llu ok, %llu warn, %llu fail; %.0f s ",
                  static_cast<unsigned long long>(summary_.files),
                  summary_.files == 1 ? "file" : "files",
                  static_cast<unsigned long long>(summary_.ok),
                  static_cast<unsigned long long>(summary_.warn),
                  static_cast<unsigned long long>(summary_.fail), seconds);
    progressWidth_ = std::max(progressWidth_, std::string_view(text).size());
    std::fputs(text, stderr);
    std::fflush(stderr);
    shown_ = true;
  }

  void ClearProgress() {
    if (!shown_) return;
    FlushOutput();
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressWidth_), "");
    std::fflush(stderr);
    shown_ = false;
  }

  const CheckSettings& settings_;
  CheckInputs& inputs_;
  std::string stdinPath_;
  std::vector<std::string> workerArguments_;
  std::filesystem::path program_;
  std::size_t jobs_;
  std::optional<std::string> stop_;  // why the check cannot go on
  std::size_t window_;
  ChildProcesses children_;
  std::vector<Worker> workers_;
  std::deque<Slot> slots_;             // the window, in list order
  std::deque<std::uint64_t> waiting_;  // positions not yet handed to a worker, in order
  std::vector<std::size_t> ended_;
  bool exhausted_ = false;
  int failedStarts_ = 0;
  std::string lastStartFailure_;
  CheckSummary summary_;
  std::vector<ReportEntry> entries_;  // with --report, in list order
  Clock::time_point started_;
  Clock::time_point lastProgress_;
  bool progress_;
  bool shown_ = false;
  std::size_t progressWidth_ = 0;
  CheckWriter writer_;
  JunitFile junit_;
};

}  // namespace

std::optional<Shard> ParseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return std::nullopt;
  Shard shard;
  for (const auto& [part, out] : {std::pair{text.substr(0, slash), &shard.index},
                                  std::pair{text.substr(slash + 1), &shard.count}}) {
    if (part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    *out = std::stoull(part);
  }
  if (shard.index < 1 || shard.index > shard.count) return std::nullopt;
  return shard;
}

bool ReportIsCsv(const std::string& path) {
  std::string extension = ArgumentPath(path).extension().string();
  for (char& character : extension) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return extension == ".csv";
}

namespace {

// The folder of --pages, made when it is not there; false, said, when it cannot be.
bool MakePagesFolder(const std::string& pages) {
  std::error_code error;
  std::filesystem::create_directories(ArgumentPath(pages), error);
  if (!error && std::filesystem::is_directory(ArgumentPath(pages), error)) return true;
  std::fprintf(stderr, "zda-dump: cannot make the folder of --pages %s: %s\n",
               DisplayArgument(pages).c_str(),
               TerminalSafe(error ? error.message() : "not a folder").c_str());
  return false;
}

// The link from the report's folder to the pages' folder, as a URL path ending in '/'.
std::string PagesLink(const std::string& report, const std::string& pages) {
  std::error_code error;
  const std::filesystem::path from =
      std::filesystem::absolute(ArgumentPath(report), error).parent_path();
  const std::filesystem::path to = std::filesystem::absolute(ArgumentPath(pages), error);
  std::filesystem::path relative = to.lexically_relative(from);
  if (relative.empty()) relative = to;
  std::string link;
  for (const std::filesystem::path& part : relative) {
    if (part.empty() || part == ".") continue;
    link += UrlPath(ValidUtf8(PathArgument(part))) + "/";
  }
  return link.empty() ? "./" : link;
}

}  // namespace

int RunCheck(const CheckSettings& settings, const std::vector<std::string>& files,
             const std::string& stdinPath, const std::filesystem::path& plugin, const char* argv0) {
  CheckSettings chosen = settings;
  if (chosen.jobs == 0) chosen.jobs = ProcessorCount();
  CheckInputs inputs(files, chosen.walk);
  std::string reason;
  if (!inputs.Open(&reason)) {
    std::fprintf(stderr, "zda-dump: cannot read --files-from %s: %s\n",
                 DisplayArgument(chosen.walk.filesFrom).c_str(), TerminalSafe(reason).c_str());
    AbandonOutput();
    return EXIT_CANNOT_RUN;
  }
  std::vector<std::string> arguments = {
      "--check-worker", "--plugin",      PathArgument(plugin),
      "--lang",         chosen.language, chosen.colour ? "--color=always" : "--color=never"};
  if (chosen.json) arguments.push_back("--json");
  if (chosen.asTga) arguments.insert(arguments.end(), {"--as", "tga"});
  // The workers write each file's output, so they hear how, and weigh the rules as they are set.
  if (chosen.ci != CiFormat::NONE) {
    arguments.insert(arguments.end(),
                     {"--format", chosen.ci == CiFormat::GITHUB ? "github" : "gitlab"});
  }
  if (!chosen.junit.empty()) arguments.push_back("--check-worker-junit");
  for (const auto& [id, level] : chosen.rules) {
    arguments.insert(arguments.end(), {"--rule", id + "=" + std::string(RuleLevelName(level))});
  }
  if (chosen.summary) arguments.push_back("--summary");
  // The report carries every file's checksum.
  if (chosen.checksum || !chosen.report.empty()) arguments.push_back("--checksum");
  if (!chosen.report.empty()) arguments.push_back("--check-worker-entries");
  if (!chosen.pages.empty()) {
    if (!MakePagesFolder(chosen.pages)) {
      AbandonOutput();
      return EXIT_CANNOT_RUN;
    }
    arguments.insert(arguments.end(), {"--pages", chosen.pages});
    if (!chosen.report.empty()) chosen.facts.pagesLink = PagesLink(chosen.report, chosen.pages);
  }
  chosen.facts.date = UtcNow();
  chosen.facts.rules = chosen.rules;
  CheckRunner runner(chosen, inputs, stdinPath, std::move(arguments), SelfProgram(argv0));
  const int status = runner.Run();
  // A check that could not run leaves the file of -o as it was: its last report is not lost to
  // a run that judged nothing.
  if (status == EXIT_CANNOT_RUN) AbandonOutput();
  return status;
}

}  // namespace zda::dump
