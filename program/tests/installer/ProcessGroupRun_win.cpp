/*
 * Starts a command inside a job object and keeps an open handle to each process of the job that it
 * could open, so that exit codes stay readable after the processes have ended. The job posts a
 * message for a new process to a completion port; Collect() takes the messages and Add() turns
 * them into entries of members_, or of missed_ when the process could not be opened. The waits and
 * queries call Collect() before they look at these lists. AllEndedWithZero() belongs after
 * WaitForEnd(), since a process that still runs counts as a failure.
 */
#include "ProcessGroupRun_win.h"

#include <cstring>

namespace {

// The longest pause between two looks; a message from the job ends the pause sooner.
constexpr DWORD PollMs = 20;

// Carries the search through the single LPARAM of EnumWindows. The pointers are borrowed and need
// to live only as long as that call.
struct WindowSearch {
  const std::vector<ProcessGroupRun::Member>* members;
  const std::function<bool(HWND, const ProcessGroupRun::Member&)>* accept;
  HWND found;
};

// TRUE lets the enumeration go on and FALSE ends it, so the first window that `accept` takes wins.
// `accept` is called only for visible windows of members, and it may be called for several before
// one fits.
BOOL CALLBACK FindWindowOfMember(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (const ProcessGroupRun::Member& member : *search->members) {
    if (member.id == owner && (*search->accept)(window, member)) {
      search->found = window;
      return FALSE;
    }
  }
  return TRUE;
}

// An empty result means that the name could not be read; Collect() then tries again later.
std::string ImageOf(HANDLE process) {
  char path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (!QueryFullProcessImageNameA(process, 0, path, &length)) return std::string();
  return std::string(path, length);
}

// Takes what follows the last separator of either kind: "C:\windows\explorer.exe" gives
// "explorer.exe", and a name without a separator comes back whole.
std::string FileNameOf(const std::string& image) {
  const std::size_t slash = image.find_last_of("\\/");
  return slash == std::string::npos ? image : image.substr(slash + 1);
}

// Wine's programs that serve the whole session (the desktop, its services) and are started by
// whichever program first needs them, so that they may join the job and outlive the run.
bool IsWineBackground(const std::string& image) {
  static const char* const programs[] = {"explorer.exe", "services.exe",       "winedevice.exe",
                                         "plugplay.exe", "svchost.exe",        "rpcss.exe",
                                         "conhost.exe",  "winemenubuilder.exe"};
  // An empty image matches no name, so a process counts as part of the run, and is waited for,
  // until its name can be read.
  const std::string name = FileNameOf(image);
  for (const char* program : programs) {
    if (_stricmp(name.c_str(), program) == 0) return true;
  }
  return false;
}

}  // namespace

ProcessGroupRun::ProcessGroupRun(const std::string& commandLine) {
  job_ = CreateJobObjectA(nullptr, nullptr);
  port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (!job_ || !port_) return;
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {};
  // Collect() does not look at this key, because the port serves this one job.
  association.CompletionKey = job_;
  association.CompletionPort = port_;
  // Done before a process enters the job, so that the port is there to receive the messages about
  // new processes.
  if (!SetInformationJobObject(job_, JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association)) {
    return;
  }
  // Started suspended and put into the job before it runs, so that every process that it starts
  // is created inside the job.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcess takes the command line as a writable buffer, so it gets a copy of the const
  // string.
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    return;
  }
  if (!AssignProcessToJobObject(job_, process.hProcess)) {
    // The process is still suspended and outside the job, so nothing else would ever resume or end
    // it.
    TerminateProcess(process.hProcess, 259);
    CloseHandle(process.hProcess);
  } else {
    // The first process is a member from the start, whenever the job's message about it comes.
    Member first;
    first.id = process.dwProcessId;
    // The handle now belongs to members_ and is closed by the destructor.
    first.process = process.hProcess;
    first.image = ImageOf(process.hProcess);
    first.background = IsWineBackground(first.image);
    members_.push_back(first);
    // The run counts as started only when the thread really resumes. If it does not, the process
    // is still a member and the destructor terminates it.
    started_ = ResumeThread(process.hThread) != static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  Collect(0);
}

ProcessGroupRun::~ProcessGroupRun() {
  // Takes the latest messages first, so that processes started since the last call are ended as
  // well.
  Collect(0);
  for (Member& member : members_) {
    if (!member.process) continue;
    // Wine's background programs keep running, as other programs of the session may need them;
    // only the handle is closed.
    if (!member.background && WaitForSingleObject(member.process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(member.process, 259);
      WaitForSingleObject(member.process, 5000);
    }
    CloseHandle(member.process);
  }
  if (port_) CloseHandle(port_);
  if (job_) CloseHandle(job_);
}

void ProcessGroupRun::Collect(DWORD waitMs) {
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  // Only the first message is waited for; after it the queue is emptied without waiting.
  // Collect(20) thus returns after about 20 ms when nothing comes, and Collect(0) never waits. The
  // port is null when the constructor could not create it.
  while (port_ && GetQueuedCompletionStatus(port_, &message, &key, &detail, waitMs)) {
    waitMs = 0;
    // For the process messages of a job, the "overlapped" pointer carries the process id.
    const DWORD processId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(detail));
    // Other messages, such as the end of a process, are dropped, because the process handles tell
    // that themselves.
    if (message == JOB_OBJECT_MSG_NEW_PROCESS) Add(processId);
  }
  // Programs start before their image name can be read; it is read again until it is there.
  for (Member& member : members_) {
    if (member.image.empty() && member.process) {
      member.image = ImageOf(member.process);
      member.background = IsWineBackground(member.image);
    }
  }
}

void ProcessGroupRun::Add(DWORD processId) {
  // The constructor has already entered the first process, and the job's message names it again.
  // The open handles keep Windows from giving a member's id to another process, so an equal id
  // means the same process.
  for (const Member& member : members_) {
    if (member.id == processId) return;
  }
  // Querying serves the image name and exit code, terminating serves the destructor, and
  // SYNCHRONIZE serves the waits.
  HANDLE process =
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  if (!process) {
    // Remembered, so that a process with an unknown exit code makes AllEndedWithZero() fail and
    // does not go unnoticed.
    missed_.push_back(processId);
    return;
  }
  Member member;
  member.id = processId;
  member.process = process;
  member.image = ImageOf(process);
  member.background = IsWineBackground(member.image);
  members_.push_back(member);
}

HWND ProcessGroupRun::WaitForWindow(const std::function<bool(HWND, const Member&)>& accept,
                                    DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    // New processes must be members before the windows are listed, or their windows would be
    // passed over.
    Collect(0);
    WindowSearch search = {&members_, &accept, nullptr};
    EnumWindows(&FindWindowOfMember, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. As the test follows the search, even a timeout of 0 looks once.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Collect(PollMs);
  }
}

bool ProcessGroupRun::WaitForEnd(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  auto anyRunning = [this] {
    for (const Member& member : members_) {
      // A wait of 0 ms only asks for the state: WAIT_TIMEOUT means that the process still runs.
      if (!member.background && WaitForSingleObject(member.process, 0) == WAIT_TIMEOUT) return true;
    }
    return false;
  };
  for (;;) {
    Collect(0);
    if (!anyRunning()) {
      // A process may have started just before the last one ended; its message is taken here.
      Collect(PollMs);
      if (!anyRunning()) return true;
    }
    if (GetTickCount() - start >= timeoutMs) return false;
    Collect(PollMs);
  }
}

// Members stay in the list after they end, so this answers for the whole run so far. A missed
// process has no name and cannot match.
bool ProcessGroupRun::Ran(const std::string& fileName) {
  Collect(0);
  for (const Member& member : members_) {
    if (_stricmp(FileNameOf(member.image).c_str(), fileName.c_str()) == 0) return true;
  }
  return false;
}

bool ProcessGroupRun::AllEndedWithZero(std::string& what) {
  // Filled on success too, and first, because Describe() also takes the job's waiting messages.
  what = Describe();
  if (!missed_.empty()) return false;
  for (const Member& member : members_) {
    DWORD code = STILL_ACTIVE;
    if (member.background) continue;
    // A running process reports STILL_ACTIVE, which is not 0, and so fails here as well.
    if (!GetExitCodeProcess(member.process, &code) || code != 0) return false;
  }
  return true;
}

std::string ProcessGroupRun::Describe() {
  Collect(0);
  std::string text;
  for (const Member& member : members_) {
    if (!text.empty()) text += ", ";
    text +=
        member.image.empty() ? "process " + std::to_string(member.id) : FileNameOf(member.image);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(member.process, &code);
    // The wait decides and not the exit code, because a process may end with the same number as
    // STILL_ACTIVE.
    if (WaitForSingleObject(member.process, 0) == WAIT_TIMEOUT) {
      text += ": running";
    } else {
      text += ": ended with " + std::to_string(code);
    }
    if (member.background) text += " (Wine's, not waited for)";
  }
  for (DWORD id : missed_) {
    text += ", process " + std::to_string(id) + ": ended before its exit code could be read";
  }
  // A typical result is "Remove.exe: ended with 0, explorer.exe: running (Wine's, not waited
  // for)".
  return text.empty() ? "no process" : text;
}
