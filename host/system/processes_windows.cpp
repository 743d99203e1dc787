// Windows: each worker's standard input and output are named pipes whose ends here are
// overlapped, so that one completion port tells of every read and write of every worker; a worker
// that ends breaks its pipes, which the port tells as well.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "arguments.h"
#include "processes.h"
#include "windows_text.h"

namespace zda::dump {

namespace {

constexpr DWORD PIPE_BYTES = 64 * 1024;
constexpr ULONG_PTR READING = 0;
constexpr ULONG_PTR WRITING = 1;

// An argument as CommandLineToArgvW reads it back: quoted when it holds blanks or quotes, its
// backslashes doubled before a quote.
std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  for (auto at = argument.begin();; ++at) {
    std::size_t backslashes = 0;
    while (at != argument.end() && *at == L'\\') {
      ++at;
      ++backslashes;
    }
    if (at == argument.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    quoted.append(*at == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*at);
  }
  quoted.push_back(L'"');
  return quoted;
}

void CloseQuietly(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

}  // namespace

struct ChildProcesses::Child {
  HANDLE process = nullptr;
  HANDLE input = INVALID_HANDLE_VALUE;   // written here: the child's standard input
  HANDLE output = INVALID_HANDLE_VALUE;  // read here: the child's standard output
  OVERLAPPED readState{};
  OVERLAPPED writeState{};
  std::string readBuffer = std::string(PIPE_BYTES, '\0');
  std::string pending;  // queued for its input
  std::string writing;  // the bytes of the write under way
  bool reading = false;
  bool writeUnderWay = false;
  bool ended = false;     // its output is closed, or it was stopped
  bool reported = false;  // the end was handed to the caller
};

struct ChildProcesses::Shared {
  HANDLE port = nullptr;
  // Every worker is in this job, which ends them all when its last handle closes: with this
  // object, or with zda-dump itself however it ends, so that no worker outlives its parent.
  HANDLE job = nullptr;
  unsigned long pipes = 0;  // pipes made so far, for their names
};

namespace {

void StartRead(ChildProcesses::Child& child) {
  if (child.ended || child.reading) return;
  child.readState = OVERLAPPED{};
  if (ReadFile(child.output, child.readBuffer.data(), PIPE_BYTES, nullptr, &child.readState) ||
      GetLastError() == ERROR_IO_PENDING) {
    child.reading = true;  // the port tells when it completes, also when it completed at once
    return;
  }
  child.ended = true;  // broken at once: the child is gone
}

// A child whose end was told: its pipes close once no operation on them is under way (the port
// still holds the operations' state until they come back).
void Retire(ChildProcesses::Child& child) {
  if (!child.reported || child.reading || child.writeUnderWay) return;
  CloseQuietly(child.input);
  CloseQuietly(child.output);
}

void StartWrite(ChildProcesses::Child& child) {
  if (child.writeUnderWay || child.pending.empty() || child.input == INVALID_HANDLE_VALUE) return;
  child.writing.swap(child.pending);
  child.pending.clear();
  child.writeState = OVERLAPPED{};
  if (WriteFile(child.input, child.writing.data(), static_cast<DWORD>(child.writing.size()),
                nullptr, &child.writeState) ||
      GetLastError() == ERROR_IO_PENDING) {
    child.writeUnderWay = true;
    return;
  }
  child.writing.clear();  // the child does not read any more: its end shows on its output
  CloseQuietly(child.input);
}

// A pipe of the given direction, its end here overlapped and on the port; the child's end
// inheritable. False with the reason when it cannot be made.
bool MakePipe(HANDLE port, const std::wstring& name, bool toChild, ULONG_PTR key, HANDLE* here,
              HANDLE* there, std::string* reason) {
  *here =
      CreateNamedPipeW(name.c_str(),
                       (toChild ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) |
                           FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, PIPE_BYTES, PIPE_BYTES, 0, nullptr);
  if (*here == INVALID_HANDLE_VALUE) {
    *reason = "cannot make a pipe: " + SystemMessage(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  *there = CreateFileW(name.c_str(), toChild ? GENERIC_READ : GENERIC_WRITE, 0, &inherited,
                       OPEN_EXISTING, 0, nullptr);
  if (*there == INVALID_HANDLE_VALUE || CreateIoCompletionPort(*here, port, key, 0) == nullptr) {
    *reason = "cannot open a pipe: " + SystemMessage(GetLastError());
    CloseQuietly(*here);
    CloseQuietly(*there);
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path SelfProgram(const char* argv0) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return ArgumentPath(argv0);
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

void PrepareWorkerStreams() {
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

std::size_t ReadStandardInput(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return 0;  // broken: the parent is done
  }
  return got;
}

unsigned ProcessorCount() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? system.dwNumberOfProcessors : 1;
}

ChildProcesses::ChildProcesses() : shared_(std::make_unique<Shared>()) {
  shared_->port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  // Not inheritable: a worker holding the job's handle would keep the job, and itself, alive.
  shared_->job = CreateJobObjectW(nullptr, nullptr);
  if (shared_->job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(shared_->job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      CloseHandle(shared_->job);
      shared_->job = nullptr;
    }
  }
}

ChildProcesses::~ChildProcesses() {
  for (const auto& child : children_) CloseQuietly(child->input);
  // The children end once their input is closed; a child busy with a file is given a moment.
  const ULONGLONG deadline = GetTickCount64() + 2000;
  for (const auto& child : children_) {
    if (child->process == nullptr) continue;
    const ULONGLONG now = GetTickCount64();
    if (WaitForSingleObject(child->process, now < deadline ? static_cast<DWORD>(deadline - now)
                                                           : 0) != WAIT_OBJECT_0) {
      TerminateProcess(child->process, 1);
      WaitForSingleObject(child->process, 2000);
    }
    CancelIoEx(child->output, nullptr);
  }
  // Every overlapped operation under way completes (cancelled) before its buffers go.
  for (;;) {
    bool underWay = false;
    for (const auto& child : children_)
      underWay = underWay || child->reading || child->writeUnderWay;
    if (!underWay) break;
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* done = nullptr;
    const BOOL dequeued = GetQueuedCompletionStatus(shared_->port, &bytes, &key, &done, 2000);
    if (!dequeued && done == nullptr) break;  // nothing came: leave the rest to the system
    Child& child = *children_[key / 2];
    (key % 2 == READING ? child.reading : child.writeUnderWay) = false;
  }
  for (const auto& child : children_) {
    CloseQuietly(child->input);
    CloseQuietly(child->output);
    if (child->process != nullptr) CloseHandle(child->process);
  }
  if (shared_->port != nullptr) CloseHandle(shared_->port);
  if (shared_->job != nullptr) CloseHandle(shared_->job);
}

std::optional<std::size_t> ChildProcesses::Start(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 std::string* reason) {
  const std::size_t id = children_.size();
  const std::wstring prefix = L"\\\\.\\pipe\\zda-dump-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(shared_->pipes++);
  auto child = std::make_unique<Child>();
  HANDLE childInput = INVALID_HANDLE_VALUE;
  HANDLE childOutput = INVALID_HANDLE_VALUE;
  if (!MakePipe(shared_->port, prefix + L"-in", true, id * 2 + WRITING, &child->input, &childInput,
                reason)) {
    return std::nullopt;
  }
  if (!MakePipe(shared_->port, prefix + L"-out", false, id * 2 + READING, &child->output,
                &childOutput, reason)) {
    CloseQuietly(child->input);
    CloseQuietly(childInput);
    return std::nullopt;
  }
  HANDLE error = INVALID_HANDLE_VALUE;
  const HANDLE ownError = GetStdHandle(STD_ERROR_HANDLE);
  if (ownError != nullptr && ownError != INVALID_HANDLE_VALUE) {
    DuplicateHandle(GetCurrentProcess(), ownError, GetCurrentProcess(), &error, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  }
  std::wstring commandLine = Quote(program.native());
  for (const std::string& argument : arguments) {
    commandLine += L" " + Quote(ArgumentPath(argument).native());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = error == INVALID_HANDLE_VALUE ? nullptr : error;
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that it does nothing the job would not end.
  const BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &started);
  const DWORD failure = GetLastError();
  CloseQuietly(childInput);
  CloseQuietly(childOutput);
  CloseQuietly(error);
  if (!created) {
    *reason = "cannot start " + PathArgument(program) + ": " + SystemMessage(failure);
    CloseQuietly(child->input);
    CloseQuietly(child->output);
    return std::nullopt;
  }
  // Where the system refuses (a job of its own that allows no other), the worker runs without:
  // it still ends when its input breaks.
  if (shared_->job != nullptr) AssignProcessToJobObject(shared_->job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  child->process = started.hProcess;
  StartRead(*child);
  children_.push_back(std::move(child));
  return id;
}

void ChildProcesses::Send(std::size_t id, std::string_view bytes) {
  Child& child = *children_[id];
  if (child.input == INVALID_HANDLE_VALUE) return;
  child.pending.append(bytes);
}

void ChildProcesses::Flush() {
  for (const auto& child : children_) {
    if (!child->ended) StartWrite(*child);
  }
}

void ChildProcesses::Stop(std::size_t id) {
  Child& child = *children_[id];
  if (child.process != nullptr) {
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, 5000);
  }
  // The pipes close once their operations under way have come back through the port.
  CancelIoEx(child.input, nullptr);
  CancelIoEx(child.output, nullptr);
  child.pending.clear();
  child.ended = true;
  child.reported = true;
  Retire(child);
}

std::string ChildProcesses::EndOf(std::size_t id) {
  Child& child = *children_[id];
  DWORD code = 0;
  if (WaitForSingleObject(child.process, 1000) != WAIT_OBJECT_0) {
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, 5000);
    return "it closed its output and was ended";
  }
  GetExitCodeProcess(child.process, &code);
  char text[64];
  // Exceptions end a process with their status code, 0xC0000005 for an access violation.
  if (code >= 0xC0000000u) {
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
  } else {
    std::snprintf(text, sizeof text, "exit status %lu", static_cast<unsigned long>(code));
  }
  return text;
}

void ChildProcesses::Wait(std::chrono::milliseconds timeout, const Handler& handle) {
  DWORD wait = static_cast<DWORD>(timeout.count());
  for (;;) {
    // A pipe that broke when a read was started has no packet to come: its end is told here.
    for (std::size_t id = 0; id < children_.size(); ++id) {
      Child& child = *children_[id];
      if (child.ended && !child.reported && !child.reading) {
        child.reported = true;
        handle(id, {}, true);
        Retire(child);
        wait = 0;
      }
    }
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* done = nullptr;
    const BOOL dequeued = GetQueuedCompletionStatus(shared_->port, &bytes, &key, &done, wait);
    if (!dequeued && done == nullptr) return;  // the time is up
    wait = 0;                                  // and take whatever else has come
    Child& child = *children_[key / 2];
    if (key % 2 == WRITING) {
      child.writeUnderWay = false;
      if (dequeued) {
        child.writing.erase(0, bytes);
        child.pending.insert(0, child.writing);
        child.writing.clear();
        if (!child.ended) StartWrite(child);
      } else {
        child.writing.clear();  // the child reads no more: its end shows on its output
        CloseQuietly(child.input);
      }
    } else {
      child.reading = false;
      if (!dequeued) {
        child.ended = true;  // its output is closed; told at the top of the loop
      } else if (!child.reported) {
        if (bytes > 0) handle(key / 2, std::string_view(child.readBuffer.data(), bytes), false);
        StartRead(child);
      }
    }
    Retire(child);
  }
}

}  // namespace zda::dump
