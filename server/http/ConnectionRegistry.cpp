/*
 * Decides whether a new connection may open and which idle one gives way to it. A connection lives
 * in entries_ from Admit to Remove, and sits in idle_ while it waits for a request. Evicting only
 * marks an entry, so Remove must still be called for it.
 */
#include "ConnectionRegistry.h"

#include <utility>

namespace stats {

ConnectionRegistry::ConnectionRegistry(std::size_t maxConnections, std::size_t maxPerClient)
    : maxConnections_(maxConnections), maxPerClient_(maxPerClient) {}

ConnectionRegistry::Admission ConnectionRegistry::Admit(const std::string& client,
                                                        bool perClientLimit) {
  Admission admission;
  // Checked before the server's total, so a client at its own cap cannot push out an idle
  // connection.
  if (perClientLimit && OpenFor(client) >= maxPerClient_) {
    admission.outcome = Outcome::kClientFull;
    return admission;
  }
  // Evicted entries stay in the map until Remove but hold no place: with a limit of 2, three
  // entries of which one is evicted count as 2, which is full.
  if (entries_.size() - evicted_ >= maxConnections_) {
    if (idle_.empty()) {
      admission.outcome = Outcome::kServerFull;
      return admission;
    }
    const ConnectionId victim = idle_.front();
    idle_.pop_front();
    Entry& entry = entries_.at(victim);
    entry.idle = false;
    entry.evicted = true;
    ++evicted_;
    // The share is given back now, so Remove only lowers evicted_ for this entry and does not
    // uncount it twice.
    Uncount(entry);
    admission.evicted = victim;
  }
  admission.outcome = Outcome::kAdmitted;
  admission.id = next_++;
  Entry entry;
  entry.client = client;
  entry.perClientLimit = perClientLimit;
  entries_.emplace(admission.id, std::move(entry));
  if (perClientLimit) ++perClient_[client];
  return admission;
}

void ConnectionRegistry::EnterIdle(ConnectionId id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.idle || found->second.evicted) return;
  found->second.idle = true;
  // A list iterator stays valid while other entries come and go, so leaving idle needs no search.
  found->second.idlePosition = idle_.insert(idle_.end(), id);
}

bool ConnectionRegistry::LeaveIdle(ConnectionId id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.evicted) return false;
  if (found->second.idle) {
    idle_.erase(found->second.idlePosition);
    found->second.idle = false;
  }
  return true;
}

void ConnectionRegistry::Remove(ConnectionId id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (found->second.idle) idle_.erase(found->second.idlePosition);
  if (found->second.evicted) {
    --evicted_;
  } else {
    Uncount(found->second);
  }
  entries_.erase(found);
}

std::size_t ConnectionRegistry::OpenFor(const std::string& client) const {
  const auto found = perClient_.find(client);
  return found == perClient_.end() ? 0 : found->second;
}

void ConnectionRegistry::Uncount(const Entry& entry) {
  if (!entry.perClientLimit) return;
  const auto found = perClient_.find(entry.client);
  if (found == perClient_.end()) return;
  if (--found->second == 0) perClient_.erase(found);
}

}  // namespace stats
