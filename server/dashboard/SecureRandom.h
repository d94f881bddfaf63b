#pragma once

#include <cstddef>
#include <string>

namespace stats {

// `bytes` bytes from the kernel's random source (getrandom(2), which blocks only until the pool is
// first seeded at boot), written as URL-safe base64 without padding: 43 characters for 32 bytes.
// The tokens, the session ids and the sign-in nonces come from here. Throws std::runtime_error
// when the kernel gives none, rather than fall back on anything guessable.
std::string RandomUrlSafeText(std::size_t bytes);

// URL-safe base64 (RFC 4648 §5) without padding.
std::string UrlSafeBase64(const std::string& bytes);

}  // namespace stats
