#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace stats {

// The per-client connection cap used when none is given: a sixteenth of the total, so that one
// client (an IPv4 address, an IPv6 /64) never holds more than that share and sixteen at least
// must join to fill the server, and at most 64, far more than a browser (6 a host) or the
// program (1) opens, so that at the default total of 4,096 it takes 64 clients.
constexpr std::size_t DefaultConnectionsPerClient(std::size_t maxConnections) {
  const std::size_t share = maxConnections / 16;
  return share < 1 ? 1 : (share > 64 ? 64 : share);
}

using ConnectionId = std::uint64_t;

// Which connections are open, whose they are, and which wait for a request: the decisions of the
// connection cap, as plain bookkeeping. Not thread-safe: the server calls it under its own lock.
//
// A connection is admitted unless its client holds its share already (the per-client cap, not
// applied to a trusted front, which speaks for many clients and keeps its own limits), or the
// server is full and no connection is idle. When the server is full, the connection that has been
// idle longest (waiting for a request, nothing of it received) is chosen to be closed and the new
// one is admitted in its place; it stops counting at once, though its socket is closed a moment
// later on its own thread.
class ConnectionRegistry {
 public:
  enum class Outcome { kAdmitted, kClientFull, kServerFull };
  struct Admission {
    Outcome outcome = Outcome::kServerFull;
    ConnectionId id = 0;                  // when admitted
    std::optional<ConnectionId> evicted;  // the idle connection to close to make room
  };

  ConnectionRegistry(std::size_t maxConnections, std::size_t maxPerClient);

  Admission Admit(const std::string& client, bool perClientLimit);
  // The connection waits for a request; the longest idle is closed first when the server is full.
  void EnterIdle(ConnectionId id);
  // The connection's request has begun. False when it was chosen to be closed meanwhile: it must
  // close without serving the request.
  bool LeaveIdle(ConnectionId id);
  void Remove(ConnectionId id);

  // Connections open, those chosen to be closed and not yet gone included.
  std::size_t Open() const { return entries_.size(); }
  // Connections that count against `client`'s share.
  std::size_t OpenFor(const std::string& client) const;

 private:
  struct Entry {
    std::string client;
    bool perClientLimit = true;
    bool evicted = false;
    bool idle = false;
    std::list<ConnectionId>::iterator idlePosition;
  };
  void Uncount(const Entry& entry);

  std::size_t maxConnections_;
  std::size_t maxPerClient_;
  ConnectionId next_ = 1;
  std::unordered_map<ConnectionId, Entry> entries_;
  std::list<ConnectionId> idle_;  // longest idle first
  std::unordered_map<std::string, std::size_t> perClient_;
  std::size_t evicted_ = 0;  // chosen to be closed and not yet removed
};

}  // namespace stats
