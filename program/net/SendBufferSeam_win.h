#pragma once

// Test seam of the asynchronous socket: the send buffer (SO_SNDBUF) of every connection that
// Connect opens from then on, so that a test sees the short sends of an old Windows (whose
// default is 8 KB) where loopback takes a whole long request at once. Not for program code: a
// test build of the program sets it from a file of its own (app/tests/SendBufferForTests_win.cpp).

// 0, the default, leaves the system's own buffer.
void SetConnectionSendBufferBytes(int bytes);
