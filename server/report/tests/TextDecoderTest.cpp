/*
 * Checks TextDecoder, mostly with one code page at a time: the UTF-8 it makes of given bytes, its
 * default page, its refusal of unknown names and its use by several threads at once. Bytes that a
 * page does not map come out as U+FFFD and decoding goes on after them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TextDecoder.h"

namespace stats {
namespace {

TEST(TextDecoder, DecodesEachCodePage) {
  const struct {
    const char* codePage;
    std::string bytes;
    // A "?" here stands for U+FFFD, so no row can expect a real question mark. In the CP932 row 85
    // 40 the pair has no character: only 85 is replaced, and 40 is read again as "@".
    std::string utf8;
  } rows[] = {
      {"windows-1252", "plain ASCII", "plain ASCII"},
      {"windows-1252", "\x80\x9f\xa0\xe9\xff", "\xe2\x82\xac\xc5\xb8\xc2\xa0\xc3\xa9\xc3\xbf"},
      {"windows-1252", "\x81\x8d\x8f\x90\x9d", std::string(5, '?')},
      {"windows-1251", "\xc0\xff\xa8", "\xd0\x90\xd1\x8f\xd0\x81"},
      {"windows-1250", "\x8a\xe8", "\xc5\xa0\xc4\x8d"},
      {"CP932", "\x83\x65\x83\x58\x83\x67", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
      {"CP932", "a\x83", "a?"},
      {"CP932",
       "\x85\x40"
       "b",
       "?@b"},
      {"windows-1252", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.codePage) + " " + row.bytes);
    std::string expected;
    for (const char c : row.utf8)
      expected += c == '?' ? std::string("\xef\xbf\xbd") : std::string(1, c);
    EXPECT_EQ(TextDecoder(row.codePage).ToUtf8(row.bytes), expected);
  }
}

TEST(TextDecoder, DefaultsToWindows1252) {
  const TextDecoder decoder;
  EXPECT_EQ(decoder.CodePage(), "windows-1252");
  EXPECT_EQ(decoder.ToUtf8("\x80"), "\xe2\x82\xac");
}

TEST(TextDecoder, RefusesAnUnknownCodePage) {
  for (const char* codePage : {"windows-99999", "windows-", "windows-12x", "klingon", ""}) {
    SCOPED_TRACE(codePage);
    // The braces matter: with round brackets the statement would declare a default-built decoder
    // named codePage, and nothing would be thrown.
    EXPECT_THROW(TextDecoder{codePage}, std::invalid_argument);
  }
}

TEST(TextDecoder, DecodesFromManyThreadsAtOnce) {
  const TextDecoder singleByte("windows-1251");
  const TextDecoder multiByte("CP932");
  std::vector<std::thread> threads;
  // One counter per thread, so that no two threads write to the same element; they are read only
  // after every thread has been joined.
  std::vector<int> wrong(8, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (singleByte.ToUtf8("\xc0") != "\xd0\x90") ++wrong[t];
        if (multiByte.ToUtf8("\x83\x65") != "\xe3\x83\x86") ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace stats
