/*
 * Checks the SHA-256 digest, and the typed text key cut from it, against known hex strings. Both
 * functions return raw bytes, so a result passes through Hex before it is compared with a literal.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sha256.h"

namespace stats {
namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a plain char may be negative from 0x80 on and would then index before the
  // table. The byte 0xba gives 11 and 10, so "ba".
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

std::string HexDigest(const std::string& message) {
  const auto digest = Sha256(message);
  return Hex(std::string(digest.begin(), digest.end()));
}

// The FIPS 180-4 examples, and lengths around the block's end, where the padding takes one more
// block (those rows as sha256sum gives them).
TEST(Sha256Test, GivesTheStandardsDigests) {
  // Padding adds at least one byte and an 8-byte length: 55 + 9 fills one 64-byte block, 56 + 9
  // needs a second, and 119 + 9 fills two exactly.
  const struct {
    std::string message;
    const char* digest;
  } rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.message.size()) + " bytes");
    EXPECT_EQ(HexDigest(row.message), row.digest);
  }
}

TEST(Sha256Test, TypedTextKeyIsTheDigestsFirst16Bytes) {
  EXPECT_EQ(Hex(TypedTextKey("abc")), "ba7816bf8f01cfea414140de5dae2223");
  // A trailing space counts, so texts that differ only there get different keys.
  EXPECT_NE(TypedTextKey("slow"), TypedTextKey("slow "));
}

}  // namespace
}  // namespace stats
