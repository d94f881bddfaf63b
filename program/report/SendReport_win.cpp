#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BuildSettings.h"
#include "HttpDone_win.h"
#include "HttpClient.h"
#include "OsName.h"
#include "ReasonChoice.h"
#include "ReplyVerdict.h"
#include "ReplyWait_win.h"
#include "ReportComposition.h"
#include "SendReport.h"
#include "UnsentReportBox_win.h"
#include "UnsentReportNotice.h"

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

// Hands the prepared message to the user's mail program and does not wait for it. Where no mail
// program opens (none is registered for mailto:, as on a clean Windows 95 or NT 4.0, or the one
// registered is missing), the answer would be lost without a word: the user is then shown the
// mailbox and the text to copy, and the close goes on once that window is closed.
void OpenMailFallback(const std::string& productCode, const std::string& reasonText) {
  const std::string mailUri = ComposeMailUri(productCode, reasonText);
  const HINSTANCE opened =
      ShellExecuteA(nullptr, nullptr, mailUri.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (ShellOpenSucceeded(reinterpret_cast<std::intptr_t>(opened))) return;
  ShowUnsentReport(UnsentReportMailText(FeedbackMailbox, productCode, reasonText));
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

  if (!IsConfirmed(ReplyOf(*client))) OpenMailFallback(productCode, reasonText);

  client->Stop();
  // The grace period counts from the same start, so it is already over once the first wait has
  // run out, and the flag is clear otherwise: this ends at once. The client is destroyed in every
  // case; destroying it silences its socket, so nothing of it reaches the dialog afterwards.
  WaitForReply(dialog, start, StopGraceMs, SystemTicks);
  client.reset();
}
