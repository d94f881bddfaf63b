/*
 * Checks the runtime's byte and text functions by running the C library's counterparts on the same
 * inputs and taking their answers as the expected ones. Comparison results go through Sign on both
 * sides, since the two may differ in size while agreeing in order. Moves are made on two equal
 * buffers and the buffers compared; copy and fill are checked against written-out results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteFunctions.h"

namespace {

// Sign of a comparison result: the C functions promise only the sign.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(ByteFunctions, CompareAndFindAsTheCLibraryDoes) {
  const struct {
    const char* name;
    std::string a;
    std::string b;
  } rows[] = {
      {"equal", "abc", "abc"},
      {"differs in the last byte", "abd", "abc"},
      {"a byte above 127 is greater, not negative", "a\xE9", "az"},
      {"a prefix is less", "ab", "abc"},
      {"both empty", "", ""},
      {"zero byte inside", std::string("a\0b", 3), std::string("a\0c", 3)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both sides are read for the full count, so it stops at the shorter one. For "ab" and "abc"
    // it is 2, and the bytes compare equal although the texts do not.
    const std::size_t common = row.a.size() < row.b.size() ? row.a.size() : row.b.size();
    EXPECT_EQ(Sign(runtime::CompareBytes(row.a.data(), row.b.data(), common)),
              Sign(std::memcmp(row.a.data(), row.b.data(), common)));
    EXPECT_EQ(Sign(runtime::CompareTexts(row.a.c_str(), row.b.c_str())),
              Sign(std::strcmp(row.a.c_str(), row.b.c_str())));
    // No row is longer than 3 bytes, so 10 makes the terminator end the scan, while 0 must read
    // nothing.
    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{10}}) {
      EXPECT_EQ(Sign(runtime::CompareTextsUpTo(row.a.c_str(), row.b.c_str(), limit)),
                Sign(std::strncmp(row.a.c_str(), row.b.c_str(), limit)))
          << "limit " << limit;
      EXPECT_EQ(runtime::TextLengthUpTo(row.a.c_str(), limit), strnlen(row.a.c_str(), limit))
          << "limit " << limit;
    }
    EXPECT_EQ(runtime::TextLength(row.a.c_str()), std::strlen(row.a.c_str()));
    // The size leaves the terminator out: 0 is found only in the row with a zero byte inside, and
    // gives null elsewhere.
    for (int value : {int{'a'}, int{'b'}, 0, 0xE9, int{'q'}}) {
      EXPECT_EQ(runtime::FindByte(row.a.data(), value, row.a.size()),
                std::memchr(row.a.data(), value, row.a.size()))
          << "byte " << value;
    }
  }
}

TEST(ByteFunctions, MoveCopesWithOverlapBothWaysAndCopyAndFillWriteOnlyTheirBytes) {
  const struct {
    const char* name;
    std::size_t to;
    std::size_t from;
    std::size_t count;
  } rows[] = {
      {"down, overlapping", 0, 3, 7}, {"up, overlapping", 3, 0, 7},
      {"onto itself", 2, 2, 5},       {"apart", 0, 8, 4},
      {"nothing", 4, 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh buffers for each row keep one move from feeding the next. Moving 7 bytes up from 0 to
    // 3 must give "0120123456AB"; a plain ascending loop would give "0120120120AB".
    char ours[] = "0123456789AB";
    char theirs[] = "0123456789AB";
    EXPECT_EQ(runtime::MoveBytes(ours + row.to, ours + row.from, row.count), ours + row.to);
    std::memmove(theirs + row.to, theirs + row.from, row.count);
    EXPECT_STREQ(ours, theirs);
  }
  char copied[] = "xxxxxx";
  EXPECT_EQ(runtime::CopyBytes(copied + 1, "abcd", 3), copied + 1);
  EXPECT_STREQ(copied, "xabcxx");
  char filled[] = "xxxxxx";
  EXPECT_EQ(runtime::FillBytes(filled + 2, 0x1FF, 3), filled + 2);
  EXPECT_STREQ(filled, "xx\xFF\xFF\xFFx") << "the value is taken as unsigned char";
}

}  // namespace
