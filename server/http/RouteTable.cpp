/*
 * Keeps one listener's routes in a flat list that is scanned in full for a lookup. Both ways of
 * registering end in Put, which holds the list to one entry per pair of path and matching mode.
 */
#include "RouteTable.h"

#include <algorithm>
#include <utility>

namespace stats {

void RouteTable::Add(std::string path, RouteHandler handler, RouteOptions options) {
  Put(Route{std::move(path), std::move(options), std::move(handler), {}});
}

void RouteTable::AddAsync(std::string path, AsyncRouteHandler handler, RouteOptions options) {
  Put(Route{std::move(path), std::move(options), {}, std::move(handler)});
}

void RouteTable::SetGuard(RouteGuard guard) { guard_ = std::move(guard); }

void RouteTable::Put(Route route) {
  for (Route& existing : routes_) {
    // An exact and a prefix route may share a path. A replacement takes the old slot, so its place
    // in the order of Methods stays.
    if (existing.path == route.path && existing.options.prefix == route.options.prefix) {
      existing = std::move(route);
      return;
    }
  }
  routes_.push_back(std::move(route));
}

const Route* RouteTable::Find(std::string_view path) const {
  const Route* best = nullptr;
  for (const Route& route : routes_) {
    // For "/a/b/c", prefix "/a/b/" beats "/a/" by length, whatever their order.
    if (!route.options.prefix) {
      if (route.path == path) return &route;
    } else if (path.substr(0, route.path.size()) == route.path &&
               (best == nullptr || route.path.size() > best->path.size())) {
      best = &route;
    }
  }
  return best;
}

std::vector<std::string> RouteTable::Methods() const {
  std::vector<std::string> methods;
  for (const Route& route : routes_) {
    for (const std::string& method : route.options.methods) {
      if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
        methods.push_back(method);
      }
    }
  }
  return methods;
}

}  // namespace stats
