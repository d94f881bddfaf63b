/*
 * Runs the server binary for tests, either to its end through a shell or as a child process in the
 * background. For the latter the constructor forks with the child's standard error on a pipe, and
 * ReadLog(), on its own thread, cuts that stream into lines_ and wakes the waiting calls through
 * changed_. mutex_ guards lines_ and logEnded_; pid_ and exitCode_ have no lock, so Signal() and
 * WaitForExit() belong on one thread.
 */
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace stats::testing {

std::string ServerBinary() { return UNINSTALL_STATS_BINARY; }

std::pair<int, std::string> RunServerCommand(const std::string& arguments, bool withStandardError) {
  const std::string command =
      "timeout 60 " + ServerBinary() + " " + arguments + (withStandardError ? " 2>&1" : "");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return {-1, ""};
  std::string output;
  std::array<char, 4096> bytes;
  for (std::size_t n; (n = std::fread(bytes.data(), 1, bytes.size(), pipe)) > 0;)
    output.append(bytes.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status)) << command << ": status " << status;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

ServerProcess::ServerProcess(std::vector<std::string> args,
                             std::vector<std::pair<std::string, std::string>> environment) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  const std::string binary = ServerBinary();
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), args.begin(), args.end());
  // The pointers refer to the strings' own buffers, so argv must not change from here until execv.
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // Set after the fork, so the test's own environment stays as it was.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(binary.c_str(), pointers.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The parent's write end is closed by now; while it was open, the reader would never see the end
  // of the stream. The descriptor is captured by value because pipeEnds goes away with the
  // constructor.
  reader_ = std::thread([this, fd = pipeEnds[0]] { ReadLog(fd); });
}

ServerProcess::~ServerProcess() {
  if (!exitCode_) {
    // The kill comes before the join because ReadLog() returns only when the write end of the pipe
    // is closed, which the child's death brings about.
    Signal(SIGKILL);
    WaitForExit(std::chrono::seconds(30));
  }
  if (reader_.joinable()) reader_.join();
}

void ServerProcess::ReadLog(int fd) {
  std::string pending;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(n));
    std::size_t end;
    // One read can hold several lines or stop inside one: "abc\nde" yields the line "abc" and
    // leaves "de" for the next read.
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
      changed_.notify_all();
    }
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending.empty()) lines_.push_back(pending);
  logEnded_ = true;
  changed_.notify_all();
}

bool ServerProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The end of the log also ends the wait, so a process that dies early does not cost the whole
  // timeout. The count afterwards tells a match from a mere end; the lock is still held there,
  // hence the Locked variant.
  return changed_.wait_for(lock, timeout, [&] {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return logEnded_;
  }) && CountLinesLocked(text) > 0;
}

std::optional<std::uint16_t> ServerProcess::WaitForPort(std::chrono::milliseconds timeout) {
  if (!WaitForLine("listening on ", timeout)) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& line : lines_) {
    const std::size_t at = line.find("listening on ");
    if (at == std::string::npos) continue;
    const std::size_t end = line.find_first_of(",;", at);
    // 13 is the length of "listening on ". Without a delimiter `end` is npos and substr takes the
    // rest of the line. The last colon is the one before the port, even in "[::1]:4000".
    const std::string address = line.substr(at + 13, end - at - 13);
    const std::size_t colon = address.rfind(':');
    return static_cast<std::uint16_t>(std::atoi(address.substr(colon + 1).c_str()));
  }
  return std::nullopt;
}

std::size_t ServerProcess::CountLinesLocked(const std::string& text) const {
  std::size_t count = 0;
  for (const std::string& line : lines_) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

std::size_t ServerProcess::CountLines(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountLinesLocked(text);
}

std::string ServerProcess::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

void ServerProcess::Signal(int signal) {
  // After the child is reaped its pid may be given to another process, so no signal goes out once
  // exitCode_ is set.
  if (pid_ > 0 && !exitCode_) ::kill(pid_, signal);
}

std::optional<int> ServerProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (exitCode_) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG keeps the call from blocking, so the deadline holds; even a zero timeout checks
    // once. A child ended by SIGKILL (9) gives 128 + 9 = 137.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace stats::testing
