#include "HttpClient.h"
#include "ReplyLines.h"
#include "RequestText.h"
#include "UrlParts.h"

namespace {

void IgnoreNotification(void*, const SocketMessage&) {}

}  // namespace

HttpClient* NewHttpClient() { return new HttpClient(); }

HttpClient::~HttpClient() { ReleaseSocket(); }

void HttpClient::ReleaseSocket() {
  if (Socket == nullptr) return;
  // Not unassigned: a socket whose close handler is unassigned shows a message box when the
  // destructor closes it. One handler that does nothing, with no object, keeps every
  // notification that the socket still raises away from this client.
  SocketEvent silent;
  silent.Function = IgnoreNotification;
  Socket->OnConnect = silent;
  Socket->OnRead = silent;
  Socket->OnError = silent;
  Socket->OnClose = silent;
  Socket->OnLookup = silent;
  delete Socket;
  Socket = nullptr;
}

void HttpClient::ParseUrl() {
  UrlParts parts;
  parts.UserName = UserName;
  parts.Password = Password;
  parts.Port = Port;
  ::ParseUrl(Url, parts);
  Host = parts.Host;
  Path = parts.Path;
  UserName = parts.UserName;
  Password = parts.Password;
  Port = parts.Port;
}

void HttpClient::Get() {
  Stopped = false;
  InBody = false;
  serverClosed_ = false;
  replyBytes_ = 0;
  // The program makes one request per client; should an owner make another, the earlier
  // connection must not feed lines or notifications into the new request.
  ReleaseSocket();
  Socket = NewAsyncSocket();
  ParseUrl();
  Socket->SetPort(Port);
  Socket->SetAddress(Host);
  Socket->OnConnect = MakeSocketEvent<HttpClient, &HttpClient::SendRequest>(this);
  Socket->OnRead = MakeSocketEvent<HttpClient, &HttpClient::ReadReply>(this);
  Socket->OnError = MakeSocketEvent<HttpClient, &HttpClient::IgnoreSocketError>(this);
  Socket->OnClose = MakeSocketEvent<HttpClient, &HttpClient::ConnectionClosed>(this);
  Socket->OnLookup = MakeSocketEvent<HttpClient, &HttpClient::HostFound>(this);
  Method = "GET";
  Socket->Connect();
}

void HttpClient::SendRequest(const SocketMessage&) {
  HeaderLines.clear();
  BodyLines.clear();
  for (const std::string& item : RequestItems(Method, Path, Host, UserName, Password)) {
    Socket->SendText(item);
  }
}

void HttpClient::ReadReply(const SocketMessage& message) {
  if (message.Value > 0) replyBytes_ += message.Value;
  if (replyBytes_ > MaxReplyBytes) Stopped = true;
  TakeReplyLines(*Socket, ReplyFields{StatusCode, InBody, HeaderLines, BodyLines, Stopped});
  if (OnDone.Assigned()) OnDone.Function(OnDone.Object, this);
}

void HttpClient::ConnectionClosed(const SocketMessage&) {
  serverClosed_ = true;
  if (OnDone.Assigned()) OnDone.Function(OnDone.Object, this);
}

void HttpClient::HostFound(const SocketMessage&) {}

void HttpClient::IgnoreSocketError(const SocketMessage&) {}

void HttpClient::Stop() { Stopped = true; }
