#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// One arrival of bytes: Length bytes held in Block. The queue owns both.
struct ReceivedChunk {
  std::int32_t Length = 0;
  std::unique_ptr<char[]> Block;
};

// The bytes a socket has received and nobody has taken yet, oldest first. Bytes are taken from
// the front only, by count (ReadBytes) or by line (ReadLine). Taking a part of the first chunk
// only moves a read offset, so taking a large chunk line by line costs time linear in its size.
class ReceivedChunkQueue {
 public:
  // Adds a chunk at the end; a chunk of no bytes adds nothing.
  void Append(ReceivedChunk chunk);

  // Number of bytes held in all chunks.
  std::int32_t BufferedCount() const { return buffered_; }

  // Takes up to count bytes from the front into buffer (which must hold count bytes) and returns
  // how many it took: min(count, BufferedCount()); 0 for an empty queue or a count not above 0.
  std::int32_t ReadBytes(void* buffer, std::int32_t count);

  // Takes one complete line from the front: the bytes before the first delimiter byte, and
  // removes the delimiter too. Returns empty text both for an empty line (delimiter removed) and
  // when no delimiter is queued yet (nothing removed); tell them apart by BufferedCount().
  std::string ReadLine(char delimiter);

  // Frees every chunk.
  void Clear();

 private:
  // Takes up to count bytes from the front, copying them to out unless out is null.
  std::int32_t Take(char* out, std::int32_t count);

  std::deque<ReceivedChunk> chunks_;
  std::int32_t frontOffset_ = 0;  // bytes of the first chunk already taken
  std::int32_t buffered_ = 0;
};
