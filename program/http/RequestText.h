#pragma once

#include <string>
#include <vector>

// The request as the client puts it on the wire, one item per send, each ended by CR LF:
// method, blank, path and " HTTP/1.1"; "User-Agent: KOL-HTTP"; "Host: " and the host (never the
// port); only when userName is not empty, "Authorization: Basic " and the base64 of userName,
// ":" and password; then the empty line that ends the request. No body, no other header.
std::vector<std::string> RequestItems(const std::string& method, const std::string& path,
                                      const std::string& host, const std::string& userName,
                                      const std::string& password);
