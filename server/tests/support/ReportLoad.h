#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace stats::testing {

// The request the program sends for a report, byte for byte as its HTTP client writes it
// (request line, User-Agent, Host without a port, the empty line; values escaped with lower-case
// hex, a blank as "+").
std::string ProgramRequest(const std::string& product, const std::string& reason,
                           const std::string& os, const std::string& host = "127.0.0.1");

// The program's own escaping of one value.
std::string ProgramEscape(const std::string& bytes);

// Clients sending reports at once, each on its own kept-alive connection (a new one after the
// server closes it), each report with a product code of its own ("PREFIX-THREAD-N"), so that a
// test can tell which reports were confirmed. Bounded: each thread sends at most `perThread`
// reports and gives up after a run of failed connections. Stop() ends it early.
class ReportLoad {
 public:
  ReportLoad(std::uint16_t port, std::string prefix, int threads, int perThread);
  ~ReportLoad();
  void Stop();
  void Join();

  // The products whose report got the confirming reply.
  std::set<std::string> Confirmed() const;
  std::size_t ConfirmedCount() const;
  // Replies by status (0: no reply: the connection failed or closed first).
  std::map<int, std::size_t> Statuses() const;
  // A reply of status 200 whose body did not end in "OK" CR LF, or that had "Connection: close".
  std::size_t MalformedConfirmations() const;

 private:
  void Run(int thread);
  void Record(int status, const std::string& product, bool confirmed);

  std::uint16_t port_;
  std::string prefix_;
  int perThread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::set<std::string> confirmed_;
  std::map<int, std::size_t> statuses_;
  std::size_t malformed_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace stats::testing
