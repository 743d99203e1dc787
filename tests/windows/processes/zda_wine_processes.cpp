// Ends a program hard while it has worker processes and looks for the workers it leaves, for
// the Windows builds' tests under wine:
//   zda_wine_processes kill-parent NAME WORKERS SECONDS
// waits for a process of the executable NAME with WORKERS processes of the same name under it,
// ends it with TerminateProcess, as a crash or the task manager would, and waits until no
// process of that name is left. Each wait gives up after SECONDS; the processes seen go to
// standard output. 0 when none was left, 1 otherwise.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Process {
  DWORD id;
  DWORD parent;
};

// The processes of the executable name (ASCII), by a snapshot of the system's.
std::vector<Process> ProcessesNamed(const char* name) {
  const std::wstring wideName(name, name + std::strlen(name));
  std::vector<Process> found;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, wideName.c_str()) == 0) {
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
  }
  CloseHandle(snapshot);
  return found;
}

std::size_t ChildrenOf(const std::vector<Process>& processes, DWORD parent) {
  std::size_t children = 0;
  for (const Process& process : processes) children += process.parent == parent ? 1 : 0;
  return children;
}

void Show(const char* when, const std::vector<Process>& processes) {
  std::printf("%s:", when);
  for (const Process& process : processes) {
    std::printf(" %lu (parent %lu)", static_cast<unsigned long>(process.id),
                static_cast<unsigned long>(process.parent));
  }
  std::printf("%s\n", processes.empty() ? " none" : "");
  std::fflush(stdout);
}

// The process of the name with the workers under it, once they are all there; 0 if they do not
// come in time.
DWORD WaitForParent(const char* name, std::size_t workers, ULONGLONG deadline) {
  std::vector<Process> processes;
  for (;;) {
    processes = ProcessesNamed(name);
    for (const Process& process : processes) {
      if (ChildrenOf(processes, process.id) >= workers) {
        Show("running", processes);
        return process.id;
      }
    }
    if (GetTickCount64() >= deadline) break;
    Sleep(100);
  }
  Show("never all running", processes);
  return 0;
}

int KillParent(const char* name, std::size_t workers, DWORD seconds) {
  const DWORD parent = WaitForParent(name, workers, GetTickCount64() + seconds * 1000ull);
  if (parent == 0) return 1;
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, parent);
  const bool ended = process != nullptr && TerminateProcess(process, 9) &&
                     WaitForSingleObject(process, seconds * 1000) == WAIT_OBJECT_0;
  const DWORD error = GetLastError();
  if (process != nullptr) CloseHandle(process);
  if (!ended) {
    std::printf("could not end process %lu (error %lu)\n", static_cast<unsigned long>(parent),
                static_cast<unsigned long>(error));
    return 1;
  }
  std::printf("ended %lu\n", static_cast<unsigned long>(parent));
  const ULONGLONG deadline = GetTickCount64() + seconds * 1000ull;
  std::vector<Process> left = ProcessesNamed(name);
  while (!left.empty() && GetTickCount64() < deadline) {
    Sleep(100);
    left = ProcessesNamed(name);
  }
  Show("left", left);
  return left.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "kill-parent") == 0) {
    const long workers = std::strtol(argv[3], nullptr, 10);
    const long seconds = std::strtol(argv[4], nullptr, 10);
    if (workers > 0 && seconds > 0) {
      return KillParent(argv[2], static_cast<std::size_t>(workers), static_cast<DWORD>(seconds));
    }
  }
  std::fputs("usage: zda_wine_processes kill-parent NAME WORKERS SECONDS\n", stderr);
  return 2;
}
