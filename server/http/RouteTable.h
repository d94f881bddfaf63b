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
  // Not subject to the table's guard (the ingest URL and /health are open to everyone).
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

  // The guard for every route not marked open, and for paths no route matches (so an unknown
  // path tells an unauthorised client nothing either). One guard per table; a new one replaces it.
  void SetGuard(RouteGuard guard);
  const RouteGuard& Guard() const { return guard_; }

  // The route for a path: an exact match first, else the longest prefix route; nullptr for none.
  // The pointer stays valid until the table is changed.
  const Route* Find(std::string_view path) const;

 private:
  void Put(Route route);

  std::vector<Route> routes_;
  RouteGuard guard_;
};

}  // namespace stats
