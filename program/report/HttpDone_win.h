#pragma once

class HttpClient;

// The dialog's handler of the client's completion notification (HttpClient::OnDone), with the
// dialog (a ReportDialog) as its object and the client as sender. Clears WaitingForReply once the
// verdict on what the client has collected can no longer change (IsVerdictFinal): a reply that
// arrives in pieces is judged when its "OK" line, its markup or its end has come, not on its first
// piece. Runs on the GUI thread inside the wait's dispatch; it neither deletes the client nor
// calls it.
void HttpDone(void* dialog, HttpClient* sender);
