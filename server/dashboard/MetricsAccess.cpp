/*
 * Lets a scraper's bearer token past the guard for a single path. The wrapper tests the token
 * first and asks the inner guard only when that fails; nullopt means the request may proceed.
 */
#include "MetricsAccess.h"

#include <optional>
#include <utility>

#include "AccessGuard.h"

namespace stats {

bool MetricsTokenAdmits(const HttpRequest& request, std::string_view token) {
  // An empty token means none is configured and admits nobody.
  if (token.empty() || request.path != MetricsPath || !request.header) return false;
  const std::optional<std::string> authorization = request.header("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  if (!authorization || authorization->size() <= scheme.size() ||
      std::string_view(*authorization).substr(0, scheme.size()) != scheme) {
    return false;
  }
  return ConstantTimeEquals(std::string_view(*authorization).substr(scheme.size()), token);
}

// With no inner guard, every request passes, whatever its token.
RouteGuard WithMetricsToken(RouteGuard inner, std::string token) {
  return [inner = std::move(inner),
          token = std::move(token)](const HttpRequest& request) -> std::optional<HttpResponse> {
    if (MetricsTokenAdmits(request, token)) return std::nullopt;
    if (inner) return inner(request);
    return std::nullopt;
  };
}

}  // namespace stats
