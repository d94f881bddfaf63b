/*
 * Keeps received bytes in the blocks they arrived in and hands them out by count or by line.
 * frontOffset_ counts the bytes already taken from the first chunk, buffered_ all bytes still
 * unread.
 */
#include "ReceiveQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

void ReceivedChunkQueue::Append(ReceivedChunk chunk) {
  if (chunk.Length <= 0) return;
  buffered_ += chunk.Length;
  chunks_.push_back(std::move(chunk));
}

// Returns fewer bytes than asked when the queue runs dry. With chunks of 5 and 4 bytes, reading 7
// empties the first and leaves frontOffset_ at 2.
std::int32_t ReceivedChunkQueue::ReadBytes(void* buffer, std::int32_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int32_t copied = 0;
  while (copied < count && !chunks_.empty()) {
    ReceivedChunk& first = chunks_.front();
    const std::int32_t left = first.Length - frontOffset_;
    const std::int32_t n = std::min(count - copied, left);
    std::memcpy(out + copied, first.Block.get() + frontOffset_, static_cast<std::size_t>(n));
    copied += n;
    buffered_ -= n;
    if (n == left) {
      chunks_.pop_front();
      frontOffset_ = 0;
    } else {
      frontOffset_ += n;
    }
  }
  return copied;
}

// Searches before taking anything, so an incomplete line stays queued and gives the empty text.
// Chunks "ab" and "c\nd" give "abc" for '\n'; the delimiter is dropped and "d" remains.
std::string ReceivedChunkQueue::ReadLine(char delimiter) {
  std::string line;
  // Length of the line before the delimiter, counted across chunks.
  std::int32_t length = 0;
  bool found = false;
  std::int32_t offset = frontOffset_;
  for (const ReceivedChunk& chunk : chunks_) {
    const char* begin = chunk.Block.get() + offset;
    const std::size_t size = static_cast<std::size_t>(chunk.Length - offset);
    const void* hit = std::memchr(begin, static_cast<unsigned char>(delimiter), size);
    if (hit != nullptr) {
      length += static_cast<std::int32_t>(static_cast<const char*>(hit) - begin);
      found = true;
      break;
    }
    length += chunk.Length - offset;
    // Only the first chunk can be partly read.
    offset = 0;
  }
  if (!found) return line;
  line.resize(static_cast<std::size_t>(length));
  ReadBytes(line.data(), length);
  char scratch = 0;
  ReadBytes(&scratch, 1);
  return line;
}

void ReceivedChunkQueue::Clear() {
  chunks_.clear();
  frontOffset_ = 0;
  buffered_ = 0;
}
