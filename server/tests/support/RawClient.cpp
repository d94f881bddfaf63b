/*
 * Speaks HTTP over a plain blocking TCP socket, so that a test decides the exact bytes it sends
 * and sees the exact bytes that come back. Received bytes collect in one buffer: Fill appends to
 * it, and ReadResponse cuts one response at a time from its front. Exchange does a whole round
 * trip on a connection of its own; tests that need several steps on one connection call the
 * methods themselves.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace stats::testing {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The value of a header in `head` by its case-insensitive name, or nullopt.
std::optional<std::string> HeaderValue(const std::string& head, const std::string& name) {
  // The search begins at the first line break, which skips the status line. The colon belongs to
  // the wanted text, so "Content" does not match "Content-Length: 5".
  const std::string wanted = Lower(name) + ":";
  std::size_t start = head.find("\r\n");
  while (start != std::string::npos && start + 2 < head.size()) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string line = head.substr(start, end - start);
    if (Lower(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      return value;
    }
    start = end;
  }
  return std::nullopt;
}

}  // namespace

bool RawResponse::HasHeaderLine(const std::string& line) const {
  // Matches a whole line with its case. The last header is found too, because ReadResponse leaves
  // its line break in the head.
  return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

RawConnection::RawConnection(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds readTimeout, const std::string& source) {
  const bool v6 = host.find(':') != std::string::npos;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  timeval timeout{};
  // 1500 ms becomes 1 s and 500,000 us; 0 would mean waiting without a limit.
  timeout.tv_sec = static_cast<time_t>(readTimeout.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((readTimeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int result = -1;
  // A source address applies to IPv4 only. Its port stays 0, so the system picks a free one.
  if (!source.empty() && !v6) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return;
    }
  }
  if (v6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    ::inet_pton(AF_INET6, host.c_str(), &address.sin6_addr);
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (result != 0) {
    ::close(fd);
    return;
  }
  // Set only after connect succeeded; the failure paths above close the local descriptor
  // themselves.
  fd_ = fd;
}

RawConnection::~RawConnection() { Close(); }

void RawConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool RawConnection::Fill() {
  if (fd_ < 0) return false;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // A timeout also returns false but leaves peerClosed_ alone, which tells the two apart.
    if (n == 0 || (n < 0 && errno == ECONNRESET)) peerClosed_ = true;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// On nullopt the buffer keeps what arrived, so a later call parses from the same start. Pass
// headOnly for a HEAD request, whose Content-Length announces a body that never comes.
std::optional<RawResponse> RawConnection::ReadResponse(bool headOnly) {
  std::size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return std::nullopt;
  }
  RawResponse response;
  response.head = buffer_.substr(0, headEnd + 2);
  std::size_t consumed = headEnd + 4;
  // In "HTTP/1.1 200 OK" the status code starts at offset 9.
  if (response.head.size() > 12) response.status = std::atoi(response.head.substr(9, 3).c_str());
  if (!headOnly) {
    const auto encoding = HeaderValue(response.head, "Transfer-Encoding");
    if (encoding && Lower(*encoding) == "chunked") {
      for (;;) {
        std::size_t lineEnd;
        while ((lineEnd = buffer_.find("\r\n", consumed)) == std::string::npos) {
          if (!Fill()) return std::nullopt;
        }
        const std::size_t size =
            std::strtoul(buffer_.substr(consumed, lineEnd - consumed).c_str(), nullptr, 16);
        const std::size_t dataStart = lineEnd + 2;
        // The 2 is the line break after the data; for the last chunk, "0\r\n\r\n", it is the blank
        // line.
        while (buffer_.size() < dataStart + size + 2) {
          if (!Fill()) return std::nullopt;
        }
        response.body += buffer_.substr(dataStart, size);
        consumed = dataStart + size + 2;
        if (size == 0) break;
      }
    } else {
      const auto length = HeaderValue(response.head, "Content-Length");
      const std::size_t size = length ? std::strtoul(length->c_str(), nullptr, 10) : 0;
      while (buffer_.size() < consumed + size) {
        if (!Fill()) return std::nullopt;
      }
      response.body = buffer_.substr(consumed, size);
      consumed += size;
    }
  }
  response.raw = buffer_.substr(0, consumed);
  // Bytes past this response stay for the next call, as with pipelined requests.
  buffer_.erase(0, consumed);
  return response;
}

bool RawConnection::WaitForClose() {
  if (fd_ < 0) return true;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    // A reset counts as closed, a timeout does not.
    if (n < 0) return errno == ECONNRESET;
  }
}

void RawConnection::ShutdownSend() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

// Returns bytes left from earlier reads too, and also stops at a read timeout.
std::string RawConnection::ReadUntilClose() {
  while (Fill()) {
  }
  std::string all;
  all.swap(buffer_);
  return all;
}

std::optional<RawResponse> Exchange(const std::string& host, std::uint16_t port,
                                    const std::string& request, bool headOnly) {
  RawConnection connection(host, port);
  if (!connection.Connected() || !connection.Send(request)) return std::nullopt;
  return connection.ReadResponse(headOnly);
}

}  // namespace stats::testing
