// libFuzzer target: the taking of reply lines, fed through the socket layer's receive queue.
// The input is a reply; its first bytes also choose where the reply is cut into arrivals, so
// the same reply is taken once in one chunk and once in arbitrary chunks. Aborts on the first
// broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReceiveQueue.h"
#include "ReplyLines.h"
#include "TakenReply.h"

namespace {

using Lines = TakenReply::Lines;
using Reply = TakenReply;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
  }
}

// Takes the reply arriving in the given pieces, taking lines after each arrival as the client's
// read handler does.
Reply Take(const std::vector<std::string>& arrivals) {
  ReceivedChunkQueue queue;
  Reply reply;
  for (const std::string& bytes : arrivals) {
    if (!bytes.empty()) AppendChunk(queue, bytes);
    TakeReplyLines(queue, reply.Fields());
  }
  reply.LeftBuffered = queue.BufferedCount();
  return reply;
}

// The texts a reply's complete lines give, made without the queue: the bytes before each LF, of
// which the first run of bytes other than CR is kept.
Lines ModelTexts(const std::string& reply) {
  Lines texts;
  std::string::size_type start = 0;
  for (std::string::size_type lf; (lf = reply.find('\n', start)) != std::string::npos;
       start = lf + 1) {
    const std::string line = reply.substr(start, lf - start);
    const std::string::size_type first = line.find_first_not_of('\r');
    texts.push_back(first == std::string::npos
                        ? std::string()
                        : line.substr(first, line.find('\r', first) - first));
  }
  return texts;
}

void CheckReply(const std::string& reply, const std::vector<std::string>& arrivals) {
  const Reply whole = Take({reply});
  const Reply pieces = Take(arrivals);
  Require(whole == pieces, "the result does not depend on how the reply arrives");

  Lines taken = whole.HeaderLines;
  taken.insert(taken.end(), whole.BodyLines.begin(), whole.BodyLines.end());
  const Lines model = ModelTexts(reply);
  Require(taken.size() <= model.size(), "no more lines than LFs");
  for (std::size_t i = 0; i < taken.size(); ++i) {
    Require(taken[i] == model[i], "each taken text is the line up to its first CR");
    Require(taken[i].find_first_of("\r\n") == std::string::npos, "no CR or LF in a taken text");
    const bool closes = taken[i].find("Connection: close") != std::string::npos;
    Require(!closes || i + 1 == taken.size(), "nothing is taken after Connection: close");
  }
  Require(whole.Stopped || taken.size() == model.size(), "every complete line is taken");
  Require(whole.Stopped ==
              (!taken.empty() && taken.back().find("Connection: close") != std::string::npos),
          "Stopped exactly when the last taken line holds Connection: close");
  for (const std::string& text : whole.HeaderLines) {
    Require(text.empty() || text[0] != '<', "no header line begins with \"<\"");
  }
  Require(whole.InBody == !whole.BodyLines.empty(), "InBody exactly when there are body lines");
  Require(whole.BodyLines.empty() || whole.BodyLines[0][0] == '<',
          "the body begins with the first line that begins with \"<\"");

  std::size_t consumed = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) consumed = reply.find('\n', consumed) + 1;
  Require(whole.LeftBuffered == static_cast<std::int32_t>(reply.size() - consumed),
          "the bytes after the last taken line stay buffered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // First byte: how many of the next bytes are cut lengths; the rest is the reply.
  if (size == 0) return 0;
  const std::size_t cutCount = data[0] % 16u;
  if (size < 1 + cutCount) return 0;
  const std::string reply(reinterpret_cast<const char*>(data + 1 + cutCount), size - 1 - cutCount);
  std::vector<std::string> arrivals;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < cutCount && pos < reply.size(); ++i) {
    const std::size_t length = data[1 + i];  // 0 is an arrival that brings nothing
    arrivals.push_back(reply.substr(pos, length));
    pos += arrivals.back().size();
  }
  arrivals.push_back(reply.substr(pos));
  CheckReply(reply, arrivals);
  return 0;
}
