#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReceiveQueue.h"
#include "ReplyLines.h"
#include "TakenReply.h"

namespace {

using Lines = TakenReply::Lines;
using Reply = TakenReply;

std::string Describe(const Lines& lines) {
  std::string out;
  for (const std::string& line : lines) out += "[" + line + "]";
  return out;
}

struct SortingCase {
  const char* name;
  std::vector<std::string> batches;  // each one read notification: one chunk, then the taking
  Lines headerLines;
  Lines bodyLines;
  int statusCode;
  bool stopped;
  int leftBuffered;  // bytes that stay in the socket's buffer
};

TEST(ReplyLines, SortsCompleteLinesIntoHeaderAndBody) {
  const SortingCase cases[] = {
      {"one batch, CR LF",
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n"},
       {"HTTP/1.1 200 OK", "Content-Length: 4", "", "OK"},
       {},
       200,
       false,
       0},
      {"bare LF line ends",
       {"HTTP/1.1 200 OK\nContent-Length: 2\n\nOK\n"},
       {"HTTP/1.1 200 OK", "Content-Length: 2", "", "OK"},
       {},
       200,
       false,
       0},
      {"a bare LF first in the buffer is an empty line",
       {"\n\nx\n"},
       {"", "", "x"},
       {},
       0,
       false,
       0},
      {"a CR inside a line ends its text", {"a\rb\n"}, {"a"}, {}, 0, false, 0},
      {"a line of only CR is empty", {"\r\n"}, {""}, {}, 0, false, 0},
      {"Connection: close as a header stops after itself",
       {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nOK\r\n"},
       {"HTTP/1.1 200 OK", "Connection: close"},
       {},
       200,
       true,
       6},
      {"Connection: close inside a value stops too",
       {"HTTP/1.1 200 OK\r\nX-Note: Connection: closed soon\r\n\r\nOK\r\n"},
       {"HTTP/1.1 200 OK", "X-Note: Connection: closed soon"},
       {},
       200,
       true,
       6},
      {"connection: close in lower case does not stop",
       {"HTTP/1.1 200 OK\r\nconnection: close\r\n\r\nOK\r\n"},
       {"HTTP/1.1 200 OK", "connection: close", "", "OK"},
       {},
       200,
       false,
       0},
      {"later batches after Connection: close add nothing",
       {"HTTP/1.1 200 OK\r\nConnection: close\r\n", "\r\nOK\r\n"},
       {"HTTP/1.1 200 OK", "Connection: close"},
       {},
       200,
       true,
       6},
      {"<html> and every later line go to the body",
       {"HTTP/1.1 200 OK\r\n\r\n<html>\r\nOK\r\n</html>\r\n"},
       {"HTTP/1.1 200 OK", ""},
       {"<html>", "OK", "</html>"},
       200,
       false,
       0},
      {"a status line in the body still sets the status",
       {"<p>\nHTTP/1.0 301 Moved\n"},
       {},
       {"<p>", "HTTP/1.0 301 Moved"},
       301,
       false,
       0},
      {"HTTP/1.0 404 Not Found",
       {"HTTP/1.0 404 Not Found\r\n"},
       {"HTTP/1.0 404 Not Found"},
       {},
       404,
       false,
       0},
      {"HTTP/1.1 alone gives 0", {"HTTP/1.1\r\n"}, {"HTTP/1.1"}, {}, 0, false, 0},
      {"HTTP/1.1 with a word but no digits", {"HTTP/1.1 OK\r\n"}, {"HTTP/1.1 OK"}, {}, 0, false, 0},
      {"HTTP/2 is no status line", {"HTTP/2 200\r\n"}, {"HTTP/2 200"}, {}, 0, false, 0},
      {"the last status line counts",
       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n"},
       {"HTTP/1.1 100 Continue", "", "HTTP/1.1 204 No Content"},
       {},
       204,
       false,
       0},
      {"a status line over two batches is taken whole at the second",
       {"HTTP/1.1 2", "00 OK\r\n"},
       {"HTTP/1.1 200 OK"},
       {},
       200,
       false,
       0},
      {"a line without its LF stays buffered",
       {"HTTP/1.1 200 OK\r\nOK"},
       {"HTTP/1.1 200 OK"},
       {},
       200,
       false,
       2},
      {"a line over three batches", {"O", "K\r", "\n"}, {"OK"}, {}, 0, false, 0},
      {"bytes from 128 up stay as they are", {"\xCE\xCA\r\n"}, {"\xCE\xCA"}, {}, 0, false, 0},
  };
  for (const SortingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivedChunkQueue queue;
    Reply reply;
    for (const std::string& batch : c.batches) {
      AppendChunk(queue, batch);
      TakeReplyLines(queue, reply.Fields());
    }
    EXPECT_EQ(Describe(reply.HeaderLines), Describe(c.headerLines));
    EXPECT_EQ(Describe(reply.BodyLines), Describe(c.bodyLines));
    EXPECT_EQ(reply.StatusCode, c.statusCode);
    EXPECT_EQ(reply.Stopped, c.stopped);
    EXPECT_EQ(reply.InBody, !c.bodyLines.empty());
    EXPECT_EQ(queue.BufferedCount(), c.leftBuffered);
  }
}

TEST(ReplyLines, StatusLineSplitOverTwoBatchesIsTakenOnlyWhenWhole) {
  ReceivedChunkQueue queue;
  Reply reply;
  AppendChunk(queue, "HTTP/1.1 2");
  TakeReplyLines(queue, reply.Fields());
  EXPECT_TRUE(reply.HeaderLines.empty());
  EXPECT_EQ(reply.StatusCode, 0);
  EXPECT_EQ(queue.BufferedCount(), 10);
  AppendChunk(queue, "00 OK\r\n");
  TakeReplyLines(queue, reply.Fields());
  EXPECT_EQ(Describe(reply.HeaderLines), "[HTTP/1.1 200 OK]");
  EXPECT_EQ(reply.StatusCode, 200);
}

TEST(ReplyLines, NothingIsTakenOnceStopped) {
  ReceivedChunkQueue queue;
  Reply reply;
  reply.Stopped = true;
  AppendChunk(queue, "HTTP/1.1 200 OK\r\n");
  TakeReplyLines(queue, reply.Fields());
  EXPECT_TRUE(reply.HeaderLines.empty());
  EXPECT_EQ(queue.BufferedCount(), 17);
}

TEST(ReplyLines, StatusCodeKeepsItsValueWithoutAStatusLine) {
  Reply reply;
  reply.StatusCode = 500;
  TakeReplyLine("OK\r", reply.Fields());
  EXPECT_EQ(reply.StatusCode, 500);
  TakeReplyLine("HTTP/1.1 -7x", reply.Fields());
  EXPECT_EQ(reply.StatusCode, -7);
}

}  // namespace
