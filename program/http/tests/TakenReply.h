#pragma once

// What the client keeps of a reply while it takes its lines, held apart from the client, for the
// tests and the fuzz target of TakeReplyLines; and the arrival of bytes in the receive queue, as
// the socket adds them.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ReceiveQueue.h"
#include "ReplyLines.h"

struct TakenReply {
  using Lines = std::vector<std::string>;

  int StatusCode = 0;
  bool InBody = false;
  Lines HeaderLines;
  Lines BodyLines;
  bool Stopped = false;
  // The queue's byte count once the taking is over, for a caller that records it.
  std::int32_t LeftBuffered = 0;

  ReplyFields Fields() { return ReplyFields{StatusCode, InBody, HeaderLines, BodyLines, Stopped}; }
  bool operator==(const TakenReply& other) const {
    return StatusCode == other.StatusCode && InBody == other.InBody &&
           HeaderLines == other.HeaderLines && BodyLines == other.BodyLines &&
           Stopped == other.Stopped && LeftBuffered == other.LeftBuffered;
  }
};

// Adds bytes to the queue as one chunk. The block holds exactly those bytes, so that the
// sanitizers see a read past the chunk's end.
inline void AppendChunk(ReceivedChunkQueue& queue, const std::string& bytes) {
  ReceivedChunk chunk;
  chunk.Length = static_cast<std::int32_t>(bytes.size());
  chunk.Block.reset(new char[bytes.size()]);
  std::memcpy(chunk.Block.get(), bytes.data(), bytes.size());
  queue.Append(std::move(chunk));
}
