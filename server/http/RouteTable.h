#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HttpTypes.h"

namespace stats {

// How a route is matched and checked.
struct RouteOptions {
  // The methods it answers; others get 405 with an Allow header. HEAD is answered like GET with
  // the body left out, so a route that lists GET should list HEAD too.
  std::vector<std::string> methods = {"GET", "HEAD"};
  // Matches every path that begins with the route's path (for "/static/", say), not only the path.
  bool prefix = false;
  // Not subject to the table's guard (the ingest URL and /health are open to everyone). An
  // asynchronous route that is not open has the guard run first, on the worker pool, and its
  // handler is called (back on the connection's io thread) only when the guard lets it through.
  bool open = false;
};

struct Route {
  std::string path;
  RouteOptions options;
  RouteHandler handler;            // set for a blocking route
  AsyncRouteHandler asyncHandler;  // set for an asynchronous route
};

// The routes of one listener. Filled in before the server starts, then only read (by every io
// thread at once), so it needs no lock.
class RouteTable {
 public:
  // Adds a route; a later route with the same path replaces the earlier one, so a layer above can
  // wrap a route registered below it (see Find).
  void Add(std::string path, RouteHandler handler, RouteOptions options = {});
  void AddAsync(std::string path, AsyncRouteHandler handler, RouteOptions options = {});

  // The guard for every route not marked open, blocking or asynchronous, and for paths no route
  // matches (so an unknown path tells an unauthorised client nothing either). One guard per
  // table; a new one replaces it.
  void SetGuard(RouteGuard guard);
  const RouteGuard& Guard() const { return guard_; }

  // The route for a path: an exact match first, else the longest prefix route; nullptr for none.
  // The pointer stays valid until the table is changed.
  const Route* Find(std::string_view path) const;

  // Every method some route takes, each once, in the order the routes were added (for the Allow
  // field of the reply to "OPTIONS *").
  std::vector<std::string> Methods() const;

 private:
  void Put(Route route);

  std::vector<Route> routes_;
  RouteGuard guard_;
};

}  // namespace stats
