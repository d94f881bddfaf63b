/*
 * Puts parallel report load on a server and tallies what comes back. The constructor starts one
 * thread per client; each runs Run(), which builds requests with ProgramRequest(), sends them over
 * a RawConnection of its own and hands every outcome to Record(). mutex_ guards the tallies, so
 * the getters can be called while the load still runs, and they return copies. Join() alone waits
 * for the threads to use up their quota; a test that wants an early end calls Stop() first, as the
 * destructor does.
 */
#include "ReportLoad.h"

#include <chrono>
#include <memory>

#include "RawClient.h"

namespace stats::testing {

std::string ProgramEscape(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and the shift below would index
    // outside `digits`. As an example of the whole, "a b/c" becomes "a+b%2fc".
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool safe = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= 'a' && byte <= 'z') ||
                      std::string("!$'()*-.@_").find(c) != std::string::npos;
    if (safe) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

std::string ProgramRequest(const std::string& product, const std::string& reason,
                           const std::string& os, const std::string& host) {
  return "GET /stat/uninstall.php?prj=" + ProgramEscape(product) +
         "&reason=" + ProgramEscape(reason) + "&os=" + ProgramEscape(os) +
         " HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: " + host + "\r\n\r\n";
}

ReportLoad::ReportLoad(std::uint16_t port, std::string prefix, int threads, int perThread)
    : port_(port), prefix_(std::move(prefix)), perThread_(perThread) {
  // The threads use the other members at once. threads_ is declared last in the class, so those
  // are all built by now.
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Run(i); });
}

ReportLoad::~ReportLoad() {
  Stop();
  Join();
}

void ReportLoad::Stop() { stop_.store(true); }

void ReportLoad::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ReportLoad::Run(int thread) {
  std::unique_ptr<RawConnection> connection;
  int failuresInARow = 0;
  for (int n = 0; n < perThread_ && !stop_.load() && failuresInARow < 50; ++n) {
    const std::string product = prefix_ + "-" + std::to_string(thread) + "-" + std::to_string(n);
    if (!connection || !connection->Connected()) {
      connection = std::make_unique<RawConnection>("127.0.0.1", port_);
    }
    std::optional<RawResponse> response;
    if (connection->Connected() &&
        connection->Send(ProgramRequest(product, "Other: load test", "Windows XP"))) {
      response = connection->ReadResponse();
    }
    if (!response) {
      // The report is not sent again: the next turn takes a new product. A report the server
      // stored without its reply arriving therefore stays out of confirmed_.
      Record(0, product, false);
      connection.reset();
      ++failuresInARow;
      // A refused connection (the server is gone) fails at once; a short pause keeps this loop
      // from spinning while a test restarts or stops the server.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    failuresInARow = 0;
    const std::string& body = response->body;
    // The size check comes first because body.size() - 4 would wrap around for a shorter body and
    // compare() would throw.
    const bool confirmed = response->status == 200 && body.size() >= 4 &&
                           body.compare(body.size() - 4, 4, "OK\r\n") == 0 &&
                           response->head.find("Connection: close") == std::string::npos;
    Record(response->status, product, confirmed);
  }
}

void ReportLoad::Record(int status, const std::string& product, bool confirmed) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++statuses_[status];
  if (confirmed) {
    confirmed_.insert(product);
  } else if (status == 200) {
    ++malformed_;
  }
}

std::set<std::string> ReportLoad::Confirmed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return confirmed_;
}

std::size_t ReportLoad::ConfirmedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return confirmed_.size();
}

std::map<int, std::size_t> ReportLoad::Statuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statuses_;
}

std::size_t ReportLoad::MalformedConfirmations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return malformed_;
}

}  // namespace stats::testing
