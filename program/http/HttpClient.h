#pragma once

// HttpClient: fetches one URL with an HTTP/1.1 GET over an AsyncSocket and sorts the reply into
// header and body lines, notifying its owner after every batch of received data and when the
// server closes the connection.
//
// Threads: everything runs on the one GUI thread. Get returns at once: the connection attempt has
// started, or, for a host name, its lookup, after whose answer the socket connects; from then on
// the client is driven only by its socket's notifications, which run while the thread dispatches
// messages. OnDone is raised from inside those notifications: the owner's handler may read the
// client's fields and call Stop, but must neither delete the client nor call Get.
//
// Ownership: the owner creates the client with NewHttpClient and releases it with `delete`,
// after its own wait, outside OnDone. The client owns its socket and its two line lists.
// Deleting it first points the socket's handlers at one that does nothing, then deletes the
// socket (closing an open connection): nothing of the client is raised during or after its
// destruction, no message box is shown, and no later packet of the server reaches it.
//
// Errors: none is reported. A failed lookup, a refused or broken connection, or a failed send
// raises nothing, so an owner waiting for OnDone must bound its wait itself.

#include <string>
#include <vector>

#include "KOLSocket.h"

class HttpClient;

using HttpEventFunction = void (*)(void* object, HttpClient* sender);

// The owner's notification: a function and the object it receives, called with that object and
// the client as sender. Unassigned (never called) while Function is null.
struct HttpEvent {
  HttpEventFunction Function = nullptr;
  void* Object = nullptr;

  bool Assigned() const { return Function != nullptr; }
};

// The most reply bytes that a client takes lines from, for one request: far more than any reply
// whose lines are judged (a confirmation is a few hundred bytes), far less than what a server
// that streams without end sends before a wait of seconds runs out (hundreds of megabytes).
constexpr int MaxReplyBytes = 64 * 1024;

class HttpClient {
 public:
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts the request for Url and returns: clears Stopped and InBody (StatusCode and the lists
  // stay until the connection stands), replaces the socket of an earlier Get (silenced and
  // deleted first) by a new one, takes host, port, path and user part from Url, hands the host
  // to the socket (a name is looked up without blocking), installs the socket handlers and
  // starts connecting (for a name: once it is found). Method becomes "GET".
  void Get();
  // Sets Host and Path from Url, and UserName, Password and Port only when Url carries them
  // (see ParseUrl in UrlParts.h for the rules).
  void ParseUrl();

  // The socket's handlers. The message is not looked at.
  // OnConnect: empties both lists and sends the request, one send per item (RequestText.h);
  // a failed send is ignored and the remaining items still go.
  void SendRequest(const SocketMessage& message);
  // OnRead: takes the complete lines received so far, unless Stopped (ReplyLines.h), then raises
  // OnDone, also when no line was taken. Once the request's reply has brought more than
  // MaxReplyBytes, Stopped is set before the lines are taken: a server that never stops sending
  // cannot fill the memory with collected lines (the message's byte count is what it reads).
  void ReadReply(const SocketMessage& message);
  // OnClose: raises OnDone; takes no lines (a last line without its LF is never taken).
  void ConnectionClosed(const SocketMessage& message);
  // OnLookup: does nothing; the socket itself connects once the host name is found.
  void HostFound(const SocketMessage& message);
  // OnError: does nothing. Errors are not reported to the owner; assigning this handler keeps
  // the socket from showing a message box for them.
  void IgnoreSocketError(const SocketMessage& message);

  // Sets Stopped, so that no further line is taken. The connection stays open and later read
  // and close notifications still raise OnDone.
  void Stop();

  // True once the server has closed the connection of the current request (ConnectionClosed
  // has run since the last Get). An owner can tell by it that no further line can come.
  bool ServerClosed() const { return serverClosed_; }

  std::string Host;      // from Url; a host name or a dotted IPv4 address
  std::string Url;       // set by the owner before Get
  std::string Path;      // the request target: all of Url after the host, "/" when empty
  std::string UserName;  // from the user part of Url
  std::string Password;  // from the user part of Url
  std::string Method = "GET";
  int StatusCode = 0;   // from the last taken line that begins with "HTTP/1."; Get keeps it
  bool InBody = false;  // set from the first taken line that begins with "<" until the next Get
  std::vector<std::string> HeaderLines;  // taken lines before the first one that begins with "<"
  std::vector<std::string> BodyLines;    // taken lines from the first one that begins with "<"
  AsyncSocket* Socket = nullptr;         // the connection of the current request; owned
  bool Stopped = false;  // set by a taken "Connection: close" line and by Stop; cleared by Get
  int Port = 80;         // a port in Url replaces it
  HttpEvent OnDone;

 private:
  friend HttpClient* NewHttpClient();
  HttpClient() = default;

  // Silences and deletes the socket, if there is one.
  void ReleaseSocket();

  bool serverClosed_ = false;
  // The bytes that the socket announced for the current request.
  long long replyBytes_ = 0;
};

// A new client: empty texts, Method "GET", Port 80, StatusCode 0, empty lists, no socket, OnDone
// unassigned. The caller owns it.
HttpClient* NewHttpClient();
