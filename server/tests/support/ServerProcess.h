#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stats::testing {

// The path of the uninstall-stats binary under test (set by the build).
std::string ServerBinary();

// Runs `uninstall-stats ARGUMENTS` (words for the shell, which may redirect) under timeout(1),
// so that a hung command fails the test after 60 s instead of holding it. Returns its exit code
// (-1, and a failed expectation, when a signal ended it) and its standard output, with its
// standard error too when `withStandardError` (else that goes to the test's own).
std::pair<int, std::string> RunServerCommand(const std::string& arguments,
                                             bool withStandardError = false);

// A real uninstall-stats process started by a test: its standard error is collected line by
// line, so the test can wait for an event in the log. Every wait is bounded. The destructor kills
// the process if it still runs.
class ServerProcess {
 public:
  // Starts `uninstall-stats ARGS...` with the extra environment variables added.
  ServerProcess(std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> environment = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Waits for the "listening on" line and returns the first port in it; nullopt when the process
  // ended or the wait ran out first.
  std::optional<std::uint16_t> WaitForPort(
      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits for a log line containing `text`; true when one came.
  bool WaitForLine(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The log lines that contain `text`.
  std::size_t CountLines(const std::string& text) const;
  std::string Log() const;

  void Signal(int signal);
  // Waits for the process to end; its exit code (128 + signal when a signal ended it), or
  // nullopt when it still ran when the wait ran out.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  void ReadLog(int fd);
  std::size_t CountLinesLocked(const std::string& text) const;

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool logEnded_ = false;
  std::thread reader_;
};

}  // namespace stats::testing
