// The benchmark of the whole program, run by scripts/bench under Wine. Starts each program the
// same way, waits for its window, asks it to close (WM_CLOSE, as the close box does) and measures:
//   1. close -> process exit of Uninstall.exe with the statistics endpoint answering, against the
//      minimal blocking client sending the same GET to the same endpoint;
//   2. processor time over wall time from the close to the exit when the server never answers;
//   3. file size and peak working set of Uninstall.exe beside a minimal Win32 window program.
// Arguments: <folder of the programs> <endpoint port> <silent-server port> <runs> <linker map of
// Uninstall.exe> [wineserver pid]
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CloseBreakdown_win.h"
#include "LinkerMap.h"
#include "LoopbackListener_win.h"
#include "ProgramRun_win.h"
#include "ProgramUnderTest_win.h"
#include "TimedServer_win.h"

namespace {

struct Run {
  bool ok = false;
  double closeToExitMs = 0;
  double cpuMs = 0;        // the program's own processor time from the close to the exit
  double serverCpuMs = 0;  // wineserver's, over the same span (0 when not known)
  std::size_t peakWorkingSet = 0;
};

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double CpuMs(HANDLE process) {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

// Processor time of a Unix process (utime + stime of /proc/<pid>/stat), read through Z:, the Unix
// root; -1 when it cannot be read. Reading it is a plain file read: it adds no wineserver work.
double UnixCpuMs(const std::string& pid) {
  FILE* stat = std::fopen(("Z:/proc/" + pid + "/stat").c_str(), "r");
  if (!stat) return -1;
  char buffer[1024] = {};
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  const std::string line(buffer, got);
  const std::size_t position = line.rfind(')');
  if (position == std::string::npos) return -1;
  // Fields after the command, from the state (field 3) on: utime and stime are fields 14 and 15.
  std::vector<std::string> fields;
  std::size_t start = position + 2;
  while (start < line.size()) {
    const std::size_t end = line.find(' ', start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() < 13 || fields[0] == "Z") return -1;  // gone, or ended and not yet reaped
  return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 10.0;  // 100 ticks/s
}

std::string WineserverPid;
double WineserverCpuMs() { return WineserverPid.empty() ? 0 : UnixCpuMs(WineserverPid); }

// The Unix process that runs the Windows program whose command line holds `marker`.
std::string UnixPidOf(const std::string& marker) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return "";
  std::string found;
  do {
    const std::string name = entry.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    FILE* file = std::fopen(("Z:/proc/" + name + "/cmdline").c_str(), "rb");
    if (!file) continue;
    char buffer[4096] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    if (std::string(buffer, got).find(marker) != std::string::npos) found = name;
  } while (found.empty() && FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

// samplePeak: read the peak working set every few milliseconds until the end. Off where the
// processor time is measured, since the sampling itself keeps wineserver busy.
Run RunOnce(const std::string& program, const std::string& argument, bool samplePeak) {
  Run run;
  ProgramRun process("\"" + program + "\" " + argument);
  if (!process.Started()) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return run;
  }
  const HWND window = process.WaitForWindow([](HWND) { return true; }, 20000);
  if (window) {
    // Let the program settle (first painting) so that the close is all that is measured.
    Sleep(300);
    // Wine's GetProcessTimes of another process stops counting once it has ended, so its
    // processor time is read from its Unix process while it runs; the last reading counts.
    const std::string unixPid = UnixPidOf(argument);
    const double cpuBefore = unixPid.empty() ? CpuMs(process.Process()) : UnixCpuMs(unixPid);
    double cpuLast = cpuBefore;
    const double serverBefore = WineserverCpuMs();
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // Read once before the close too: a program that ends at once would otherwise give none.
    if (samplePeak && GetProcessMemoryInfo(process.Process(), &memory, sizeof memory)) {
      run.peakWorkingSet = memory.PeakWorkingSetSize;
    }
    const double closeTime = Now();
    PostMessageA(window, WM_CLOSE, 0, 0);
    // Waiting on the process handle is a wineserver call; where the Unix process can be watched,
    // its end is seen there instead, so that the watching adds no wineserver work to the measure.
    auto running = [&] {
      if (!samplePeak && !unixPid.empty()) {
        Sleep(5);
        return UnixCpuMs(unixPid) >= 0 || WaitForSingleObject(process.Process(), 0) == WAIT_TIMEOUT;
      }
      return WaitForSingleObject(process.Process(), 5) == WAIT_TIMEOUT;
    };
    while (running()) {
      // The peak working set, too, is read while the process lives, just before it ends. It is
      // asked of Wine, so only where processor time is not being measured.
      if (samplePeak && GetProcessMemoryInfo(process.Process(), &memory, sizeof memory)) {
        run.peakWorkingSet = std::max<std::size_t>(run.peakWorkingSet, memory.PeakWorkingSetSize);
      }
      const double cpu = unixPid.empty() ? CpuMs(process.Process()) : UnixCpuMs(unixPid);
      if (cpu >= 0) cpuLast = cpu;
      if (Now() - closeTime > 20000) break;
    }
    if (WaitForSingleObject(process.Process(), 20000) == WAIT_OBJECT_0) {
      run.closeToExitMs = Now() - closeTime;
      run.cpuMs = cpuLast - cpuBefore;
      run.serverCpuMs = WineserverCpuMs() - serverBefore;
      run.ok = true;
    }
  }
  return run;
}

// wineserver's processor time per millisecond while this driver only watches, the way it watches
// a program: what its own watching costs wineserver, to be told apart from the program's share.
double IdleWineserverLoad(double spanMs) {
  if (WineserverPid.empty()) return 0;
  const double before = WineserverCpuMs();
  const double start = Now();
  while (Now() - start < spanMs) {
    Sleep(5);
    UnixCpuMs(WineserverPid);
  }
  return (WineserverCpuMs() - before) / (Now() - start);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::size_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow;
}

// A server that takes connections and never answers them, until stopped.
class SilentServer {
 public:
  explicit SilentServer(unsigned short port) : listener_(port) {
    if (listener_.Listening()) thread_ = std::thread([this] { Accept(); });
  }
  ~SilentServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Listening() const { return listener_.Listening(); }

 private:
  // Waits in select rather than polling, so that the server adds no processor load of its own
  // to what is measured. The listener holds what it took until it ends.
  void Accept() {
    while (!stopping_) listener_.Accept(100);
  }
  LoopbackListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void PrintSteps(const char* name, const CloseSteps& steps) {
  auto cell = [](double value) {
    static char text[8][16];
    static int next = 0;
    char* out = text[next++ % 8];
    if (value < 0) {
      std::snprintf(out, 16, "%8s", "-");
    } else {
      std::snprintf(out, 16, "%8.1f", value);
    }
    return out;
  };
  std::printf("  %-22s %s %s %s %s %s %s\n", name, cell(steps.hide), cell(steps.connect),
              cell(steps.send), cell(steps.firstByte), cell(steps.destroy), cell(steps.exit));
}

// Close -> exit step by step, each program against the driver's own server (TimedServer): when
// the window hid, the connection came, the request was whole, the reply went out, the client's
// socket closed and the process ended. The verdict falls between the reply and the close of the
// socket; it is not visible from outside.
bool PrintCloseBreakdown(const std::string& folder, unsigned short port, int runs,
                         const ProgramRun::Environment& mailRecord) {
  TimedServer server(port, false);
  if (!server.Listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
    return false;
  }
  std::vector<CloseSteps> program, baseline;
  for (int i = 0; i < runs; ++i) {
    const CloseSteps a = TimeOneClose("\"" + folder + "Uninstall_e2e_server.exe\" Bench_Steps",
                                      mailRecord, &server, CloseBy::Button, false);
    const CloseSteps b =
        TimeOneClose("\"" + folder + "MinimalClient.exe\" 127.0.0.1:" + std::to_string(port), {},
                     &server, CloseBy::CloseMessage, false);
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "breakdown run %d failed (program %d, minimal client %d)\n", i, a.ok,
                   b.ok);
      return false;
    }
    program.push_back(a);
    baseline.push_back(b);
  }
  const CloseSteps a = MedianSteps(program), b = MedianSteps(baseline);
  std::printf("close -> exit step by step (ms after the close, median of %d):\n", runs);
  std::printf("  %-22s %8s %8s %8s %8s %8s %8s\n", "", "hide", "connect", "send", "1st byte",
              "destroy", "exit");
  PrintSteps("Uninstall.exe (button)", a);
  PrintSteps("minimal client", b);
  std::printf("  close -> exit ratio %.2f (goal <= 1.5); start -> visible: Uninstall.exe %.1f ms\n",
              a.exit / b.exit, a.startToVisible);
  return true;
}

// Start -> window visible, Uninstall.exe against the minimal window program.
bool PrintStartToVisible(const std::string& folder, int runs) {
  std::vector<CloseSteps> program, minimal;
  for (int i = 0; i < runs; ++i) {
    // Closed by WM_CLOSE with no reason to send: the program's own port is not listened on here.
    const CloseSteps a = TimeOneClose("\"" + folder + "Uninstall.exe\" Bench_Start", {}, nullptr,
                                      CloseBy::CloseMessage, false);
    const CloseSteps b = TimeOneClose("\"" + folder + "MinimalWindow.exe\"", {}, nullptr,
                                      CloseBy::CloseMessage, false);
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "start run %d failed (program %d, minimal window %d)\n", i, a.ok, b.ok);
      return false;
    }
    program.push_back(a);
    minimal.push_back(b);
  }
  const double a = MedianSteps(program).startToVisible, b = MedianSteps(minimal).startToVisible;
  std::printf(
      "start -> window visible (median of %d): Uninstall.exe %.1f ms, minimal window program "
      "%.1f ms, ratio %.2f (goal <= 1.2)\n",
      runs, a, b, a / b);
  return true;
}

// A server that never stops sending plain lines: close -> exit and the peak working set.
bool PrintEndlessStream(const std::string& folder, unsigned short port,
                        const ProgramRun::Environment& mailRecord) {
  TimedServer server(port, true);
  if (!server.Listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
    return false;
  }
  std::vector<CloseSteps> runs;
  for (int i = 0; i < 3; ++i) {
    const CloseSteps run = TimeOneClose("\"" + folder + "Uninstall_e2e_server.exe\" Bench_Stream",
                                        mailRecord, &server, CloseBy::Button, true);
    if (!run.ok) {
      std::fprintf(stderr, "endless-stream run %d failed\n", i);
      return false;
    }
    runs.push_back(run);
  }
  const CloseSteps steps = MedianSteps(runs);
  std::printf(
      "server that never stops sending (median of 3): close -> exit %.0f ms, %.1f MB sent, "
      "peak working set %zu KiB\n",
      steps.exit, static_cast<double>(steps.endlessBytes) / 1e6, steps.peakWorkingSet / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: BenchDriver <folder> <endpoint port> <silent port> <runs> <linker map> "
                 "[wineserver pid]\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "\\";
  const std::string endpointPort = argv[2];
  const unsigned short silentPort = static_cast<unsigned short>(std::atoi(argv[3]));
  const int runs = std::max(1, std::atoi(argv[4]));
  const std::string linkerMap = argv[5];
  if (argc > 6) WineserverPid = argv[6];

  // The mail fallback of an unanswered run goes to the tests' recording handler, never to the
  // machine's own mail program or browser.
  MailHandlerOverride recorder("\"" + folder + "MailRecorder.exe\" \"%1\"");
  if (!recorder.Applied()) {
    std::fprintf(stderr, "cannot register the recording mail handler\n");
    return 1;
  }
  const ProgramRun::Environment mailRecord = {{"UNINSTALL_MAIL_RECORD", folder + "bench-mail.txt"}};

  std::vector<double> program, baseline;
  std::size_t programPeak = 0, minimalPeak = 0;
  for (int i = 0; i < runs; ++i) {
    const Run a = RunOnce(folder + "Uninstall_e2e_endpoint.exe", "Bench_Report", true);
    const Run b = RunOnce(folder + "MinimalClient.exe", "127.0.0.1:" + endpointPort, false);
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "run %d failed (program %d, minimal client %d)\n", i, a.ok, b.ok);
      return 1;
    }
    program.push_back(a.closeToExitMs);
    baseline.push_back(b.closeToExitMs);
    programPeak = std::max(programPeak, a.peakWorkingSet);
  }
  const double programMedian = Median(program), baselineMedian = Median(baseline);
  std::printf(
      "close -> exit, endpoint answering (median of %d): Uninstall.exe %.1f ms, "
      "minimal blocking client %.1f ms, ratio %.2f\n",
      runs, programMedian, baselineMedian, programMedian / baselineMedian);

  if (!PrintCloseBreakdown(folder, silentPort, runs, mailRecord)) return 1;
  if (!PrintStartToVisible(folder, runs)) return 1;
  if (!PrintEndlessStream(folder, silentPort, mailRecord)) return 1;

  SilentServer silent(silentPort);
  if (!silent.Listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", silentPort);
    return 1;
  }
  std::vector<double> cpuRatios, withServerRatios, walls;
  for (int i = 0; i < 3; ++i) {
    const Run r =
        RunOnce(folder + "Uninstall_e2e_server.exe",
                "Bench_Silent_" + std::to_string(i) + "_" + std::to_string(GetTickCount()), false);
    if (!r.ok) {
      std::fprintf(stderr, "silent-server run %d failed\n", i);
      return 1;
    }
    walls.push_back(r.closeToExitMs);
    cpuRatios.push_back(r.cpuMs / r.closeToExitMs);
    withServerRatios.push_back((r.cpuMs + r.serverCpuMs) / r.closeToExitMs);
  }
  std::printf(
      "server never answers (median of 3): close -> exit %.0f ms, processor time / wall "
      "time %.4f (goal < 0.05)\n",
      Median(walls), Median(cpuRatios));
  if (!WineserverPid.empty()) {
    const double idle = IdleWineserverLoad(Median(walls));
    std::printf(
        "  wineserver's processor time over the same span: %.4f of the wall time, of which the "
        "benchmark's own watching %.4f\n",
        Median(withServerRatios) - Median(cpuRatios), idle);
  }

  const Run minimal = RunOnce(folder + "MinimalWindow.exe", "", true);
  minimalPeak = minimal.peakWorkingSet;
  const std::size_t programSize = FileSize(folder + "Uninstall.exe");
  const std::size_t minimalSize = FileSize(folder + "MinimalWindow.exe");
  std::printf(
      "size: Uninstall.exe %zu bytes, minimal window program %zu bytes, ratio %.2f\n", programSize,
      minimalSize,
      minimalSize ? static_cast<double>(programSize) / static_cast<double>(minimalSize) : 0.0);
  const auto libraries = SizeByLibrary(linkerMap);
  if (libraries.empty()) {
    std::fprintf(stderr, "cannot read the linker map %s\n", linkerMap.c_str());
    return 1;
  }
  std::size_t total = 0;
  for (const auto& library : libraries) total += library.second;
  std::printf(
      "  by library (linker map, %zu bytes of sections; the rest is headers, imports' "
      "names, alignment):\n",
      total);
  for (const auto& library : libraries) {
    if (library.second >= 256)
      std::printf("    %-24s %7zu\n", library.first.c_str(), library.second);
  }
  std::printf(
      "peak working set: Uninstall.exe %zu KiB (through a confirmed report), minimal window "
      "program %zu KiB, ratio %.2f\n",
      programPeak / 1024, minimalPeak / 1024,
      minimalPeak ? static_cast<double>(programPeak) / static_cast<double>(minimalPeak) : 0.0);
  return 0;
}
