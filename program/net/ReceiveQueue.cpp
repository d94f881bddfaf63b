#include "ReceiveQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

void ReceivedChunkQueue::Append(ReceivedChunk chunk) {
  if (chunk.Length <= 0) return;
  buffered_ += chunk.Length;
  chunks_.push_back(std::move(chunk));
}

std::int32_t ReceivedChunkQueue::ReadBytes(void* buffer, std::int32_t count) {
  return Take(static_cast<char*>(buffer), count);
}

std::int32_t ReceivedChunkQueue::Take(char* out, std::int32_t count) {
  std::int32_t copied = 0;
  while (copied < count && !chunks_.empty()) {
    ReceivedChunk& first = chunks_.front();
    const std::int32_t left = first.Length - frontOffset_;
    const std::int32_t n = std::min(count - copied, left);
    if (out != nullptr) {
      std::memcpy(out + copied, first.Block.get() + frontOffset_, static_cast<std::size_t>(n));
    }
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

std::string ReceivedChunkQueue::ReadLine(char delimiter) {
  std::string line;
  // Length of the line before the delimiter, counted across chunks.
  std::int32_t length = 0;
  bool found = false;
  bool inFirstChunk = true;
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
    offset = 0;
    inFirstChunk = false;
  }
  if (!found) return line;
  if (inFirstChunk) {
    // The usual case, a line inside one chunk: one copy straight into the text.
    line.assign(chunks_.front().Block.get() + frontOffset_, static_cast<std::size_t>(length));
    Take(nullptr, length + 1);
  } else {
    line.resize(static_cast<std::size_t>(length));
    Take(line.data(), length);
    Take(nullptr, 1);
  }
  return line;
}

void ReceivedChunkQueue::Clear() {
  chunks_.clear();
  frontOffset_ = 0;
  buffered_ = 0;
}
