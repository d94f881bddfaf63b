#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace stats::testing {

// One HTTP response as read off the socket: the bytes as they came, and the parts a test checks.
struct RawResponse {
  std::string raw;  // status line, header lines and body, exactly as received
  int status = 0;
  std::string head;  // the status line and header lines, each ending in CR LF, without the
                     // empty line
  std::string body;  // the body after the framing (Content-Length or chunks) is undone
  bool HasHeaderLine(const std::string& line) const;  // a whole line of the head, case-sensitive
};

// A blocking TCP connection to a loopback address for tests. Every read waits at most the
// timeout given at connect time and reports "nothing" when it runs out, so no test can hang on it.
class RawConnection {
 public:
  // Connects to host ("127.0.0.1" or "::1") and port; check Connected(). A `source` address
  // ("127.0.0.2", any of 127.0.0.0/8) makes the connection come from another client.
  RawConnection(const std::string& host, std::uint16_t port,
                std::chrono::milliseconds readTimeout = std::chrono::seconds(20),
                const std::string& source = "");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends every byte; false when the peer closed or the send failed.
  bool Send(const std::string& bytes);
  // Reads one response (for a HEAD request pass headOnly: no body follows the head). nullopt when
  // the connection closed or the read timed out before a whole response arrived.
  std::optional<RawResponse> ReadResponse(bool headOnly = false);
  // Waits until the peer closes the connection: true when it did (end of stream or reset),
  // false when the timeout ran out first. Bytes that arrive meanwhile are dropped.
  bool WaitForClose();
  // Everything until the peer closes (or the timeout).
  std::string ReadUntilClose();
  // The peer closed the connection (end of stream or reset) during a read.
  bool PeerClosed() const { return peerClosed_; }
  // Ends the sending half: the peer reads the end of stream, the connection stays open to read.
  void ShutdownSend();
  void Close();

 private:
  bool Fill();  // reads more into buffer_; false on close, error or timeout

  int fd_ = -1;
  bool peerClosed_ = false;
  std::string buffer_;
};

// Sends one request on a new connection and reads its response.
std::optional<RawResponse> Exchange(const std::string& host, std::uint16_t port,
                                    const std::string& request, bool headOnly = false);

}  // namespace stats::testing
