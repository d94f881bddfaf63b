#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ReceiveQueue.h"

namespace {

ReceivedChunk Chunk(const std::string& bytes) {
  ReceivedChunk chunk;
  chunk.Length = static_cast<std::int32_t>(bytes.size());
  chunk.Block = std::make_unique<char[]>(bytes.size());
  std::memcpy(chunk.Block.get(), bytes.data(), bytes.size());
  return chunk;
}

ReceivedChunkQueue QueueOf(const std::vector<std::string>& chunks) {
  ReceivedChunkQueue queue;
  for (const std::string& bytes : chunks) queue.Append(Chunk(bytes));
  return queue;
}

// Everything still queued, taken with ReadBytes.
std::string Rest(ReceivedChunkQueue& queue) {
  std::string rest(static_cast<std::size_t>(queue.BufferedCount()), '\0');
  EXPECT_EQ(queue.ReadBytes(rest.data(), queue.BufferedCount()),
            static_cast<std::int32_t>(rest.size()));
  EXPECT_EQ(queue.BufferedCount(), 0);
  return rest;
}

TEST(ReceiveQueue, EmptyQueueGivesNothing) {
  ReceivedChunkQueue queue;
  char buffer[4] = {};
  EXPECT_EQ(queue.BufferedCount(), 0);
  EXPECT_EQ(queue.ReadBytes(buffer, 4), 0);
  EXPECT_EQ(queue.ReadLine('\n'), "");
}

TEST(ReceiveQueue, BufferedCountIsTheSumOfAllChunks) {
  ReceivedChunkQueue queue = QueueOf({"0123456789", "abc", ""});
  EXPECT_EQ(queue.BufferedCount(), 13);
}

TEST(ReceiveQueue, ReadBytesTable) {
  struct Row {
    std::vector<std::string> chunks;
    std::vector<std::int32_t> reads;         // counts asked, in order
    std::vector<std::string> expectedReads;  // bytes taken by each
    std::string expectedRest;
  } rows[] = {
      {{"0123456789", "abc"}, {12}, {"0123456789ab"}, "c"},
      {{"0123456789", "abc"}, {20}, {"0123456789abc"}, ""},
      {{"0123456789", "abc"}, {13}, {"0123456789abc"}, ""},
      {{"0123456789", "abc"}, {10}, {"0123456789"}, "abc"},
      {{"0123456789"}, {3, 3, 3, 3}, {"012", "345", "678", "9"}, ""},
      {{"01", "23", "45"}, {1, 2, 2}, {"0", "12", "34"}, "5"},
      {{"0123456789"}, {0, -1, 4}, {"", "", "0123"}, "456789"},
      {{}, {5}, {""}, ""},
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    ReceivedChunkQueue queue = QueueOf(row.chunks);
    for (std::size_t i = 0; i < row.reads.size(); ++i) {
      std::string buffer(64, '#');
      const std::int32_t taken = queue.ReadBytes(buffer.data(), row.reads[i]);
      EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(taken > 0 ? taken : 0)),
                row.expectedReads[i])
          << "row " << r << ", read " << i;
      EXPECT_EQ(buffer[static_cast<std::size_t>(taken > 0 ? taken : 0)], '#')
          << "row " << r << ", read " << i << " wrote past what it took";
    }
    EXPECT_EQ(queue.BufferedCount(), static_cast<std::int32_t>(row.expectedRest.size()))
        << "row " << r;
    EXPECT_EQ(Rest(queue), row.expectedRest) << "row " << r;
  }
}

TEST(ReceiveQueue, ReadLineTable) {
  struct Row {
    std::vector<std::string> chunks;
    std::vector<std::string> expectedLines;  // one ReadLine('\n') each
    std::string expectedRest;
  } rows[] = {
      {{"abc\ndef"}, {"abc", ""}, "def"},
      {{"\nx\n"}, {"", "x", ""}, ""},
      {{"ab", "c\nd"}, {"abc"}, "d"},
      {{"ab", "", "cd", "e\n"}, {"abcde"}, ""},
      {{"one\r\ntwo\r\n"}, {"one\r", "two\r"}, ""},
      {{"no line yet"}, {"", ""}, "no line yet"},
      {{"a\n", "\n", "b\nc"}, {"a", "", "b", ""}, "c"},
      {{"x", "y", "\n"}, {"xy"}, ""},
      {{"\n"}, {""}, ""},
      {{std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, ""},
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    ReceivedChunkQueue queue = QueueOf(row.chunks);
    for (std::size_t i = 0; i < row.expectedLines.size(); ++i) {
      EXPECT_EQ(queue.ReadLine('\n'), row.expectedLines[i]) << "row " << r << ", line " << i;
    }
    EXPECT_EQ(Rest(queue), row.expectedRest) << "row " << r;
  }
}

TEST(ReceiveQueue, EmptyLineAndNoLineAreToldApartByBufferedCount) {
  ReceivedChunkQueue queue = QueueOf({"\nx"});
  EXPECT_EQ(queue.ReadLine('\n'), "");
  EXPECT_EQ(queue.BufferedCount(), 1) << "an empty line removes its delimiter";
  EXPECT_EQ(queue.ReadLine('\n'), "");
  EXPECT_EQ(queue.BufferedCount(), 1) << "no complete line removes nothing";
}

TEST(ReceiveQueue, OtherDelimiters) {
  ReceivedChunkQueue queue = QueueOf({"a;b\n;",
                                      "\xff"
                                      "c\xff"});
  EXPECT_EQ(queue.ReadLine(';'), "a");
  EXPECT_EQ(queue.ReadLine(';'), "b\n");
  EXPECT_EQ(queue.ReadLine('\xff'), "");
  EXPECT_EQ(queue.ReadLine('\xff'), "c");
  EXPECT_EQ(queue.BufferedCount(), 0);
}

TEST(ReceiveQueue, ChunksAppendedBetweenReadsKeepTheirOrder) {
  ReceivedChunkQueue queue = QueueOf({"head\npart"});
  EXPECT_EQ(queue.ReadLine('\n'), "head");
  EXPECT_EQ(queue.ReadLine('\n'), "");
  queue.Append(Chunk("ial\ntail"));
  EXPECT_EQ(queue.ReadLine('\n'), "partial");
  char c = 0;
  EXPECT_EQ(queue.ReadBytes(&c, 1), 1);
  EXPECT_EQ(c, 't');
  queue.Append(Chunk("\n"));
  EXPECT_EQ(queue.ReadLine('\n'), "ail");
  EXPECT_EQ(queue.BufferedCount(), 0);
}

TEST(ReceiveQueue, ClearFreesEverything) {
  ReceivedChunkQueue queue = QueueOf({"abc", "def\n"});
  char c = 0;
  queue.ReadBytes(&c, 1);
  queue.Clear();
  EXPECT_EQ(queue.BufferedCount(), 0);
  EXPECT_EQ(queue.ReadLine('\n'), "");
  queue.Append(Chunk("g\n"));
  EXPECT_EQ(queue.ReadLine('\n'), "g");
}

TEST(ReceiveQueue, ManyLinesOfOneLargeChunk) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "line " + std::to_string(i) + "\n";
  ReceivedChunkQueue queue = QueueOf({bytes});
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(queue.ReadLine('\n'), "line " + std::to_string(i)) << "line " << i;
  }
  EXPECT_EQ(queue.BufferedCount(), 0);
}

}  // namespace
