#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <string>

#include "HttpDone_win.h"
#include "KOLHttp.h"
#include "OsName.h"
#include "ReasonChoice.h"
#include "ReplyVerdict.h"
#include "ReplyWait_win.h"
#include "ReportComposition.h"
#include "SendReport.h"

namespace {

ReplySoFar ReplyOf(const HttpClient& client) {
  ReplySoFar reply;
  reply.HasHeaderLines = !client.HeaderLines.empty();
  if (reply.HasHeaderLines) reply.LastHeaderLine = client.HeaderLines.back();
  reply.InBody = client.InBody;
  reply.Stopped = client.Stopped;
  reply.ServerClosed = client.ServerClosed();
  return reply;
}

// Hands the prepared message to the user's mail program and does not wait for it. Its result is
// not looked at: without a mail program the close goes on all the same.
void OpenMailFallback(const std::string& mailUri) {
  ShellExecuteA(nullptr, nullptr, mailUri.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void HttpDone(void* dialog, HttpClient* sender) {
  if (IsVerdictFinal(ReplyOf(*sender)))
    static_cast<ReportDialog*>(dialog)->SetWaitingForReply(false);
}

void SendReport(ReportDialog& dialog, const void* /*sender*/, bool& /*permitClose*/) {
  std::string reasonText;
  if (!ChooseReasonText(dialog, reasonText)) return;
  const std::string productCode = dialog.ProductCode();

  std::unique_ptr<HttpClient> client(NewHttpClient());
  client->Url = ComposeStatsUrl(productCode, reasonText, OsName());
  client->OnDone.Function = HttpDone;
  client->OnDone.Object = &dialog;
  dialog.SetWaitingForReply(true);

  // Taken before Get: the host-name lookup and the start of the connection count against the limit.
  const std::uint32_t start = SystemTicks();
  client->Get();
  WaitForReply(dialog, start, ReplyTimeoutMs, SystemTicks);

  if (!IsConfirmed(ReplyOf(*client))) OpenMailFallback(ComposeMailUri(productCode, reasonText));

  client->Stop();
  // The grace period counts from the same start, so it is already over once the first wait has
  // run out, and the flag is clear otherwise: this ends at once. The client is destroyed in every
  // case; destroying it silences its socket, so nothing of it reaches the dialog afterwards.
  WaitForReply(dialog, start, StopGraceMs, SystemTicks);
  client.reset();
}
