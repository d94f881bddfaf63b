#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace stats {

// SHA-256 (FIPS 180-4) of `bytes`.
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// The key of a typed text in typed_texts: the first 128 bits of the SHA-256 of its UTF-8 bytes.
// Two different texts get the same key only by a SHA-256 collision on 128 bits: by chance that
// takes about 2^64 texts of one product, day and Windows version, and on purpose it is beyond
// anyone's means, so texts that share a key are taken as the same text. PostgreSQL computes the
// same key in SQL (the first 16 bytes of sha256()).
std::string TypedTextKey(std::string_view utf8);

}  // namespace stats
