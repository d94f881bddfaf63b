/*
 * Carries out one HTTP POST or one SMTP delivery per call and turns the outcome into a flag and an
 * error text. Both start from NewEasy and VerifyPeerAgainst, add their own options and then run
 * the transfer. libcurl holds bare pointers to the error buffer, the lists, the JSON body and the
 * read position, so these must outlive curl_easy_perform.
 */
#include "CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace stats {

namespace {

// libcurl 7.84 and later make the global set-up thread-safe; it runs once all the same.
void InitCurlOnce() {
  // Threads that arrive during the first call wait until the set-up has finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// Whatever the receiver answers is dropped: only the status counts.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Borrows the message and counts the bytes already handed to libcurl.
struct Reading {
  const std::string* text;
  std::size_t at = 0;
};

// Called repeatedly by libcurl until the message is used up; a return of 0 means the end. With 100
// bytes and room for 64, the calls give 64, 36 and 0.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* reading = static_cast<Reading*>(user);
  const std::size_t n = std::min(size * count, reading->text->size() - reading->at);
  std::memcpy(buffer, reading->text->data() + reading->at, n);
  reading->at += n;
  return n;
}

// Gives an empty pointer when libcurl has no handle to offer. `errors` must hold CURL_ERROR_SIZE
// bytes and stay valid as long as the handle.
Easy NewEasy(std::chrono::seconds timeout, char* errors) {
  InitCurlOnce();
  Easy curl(curl_easy_init());
  if (!curl) return curl;
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  // The option is read as a long from a variadic call, hence the cast. libcurl takes 0 as no time
  // limit.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errors);
  return curl;
}

// The peer's certificate and its name are checked whatever libcurl's defaults are; `caFile`
// replaces the system's authorities (CAINFO and CAPATH both, so that the file alone decides).
void VerifyPeerAgainst(CURL* curl, const std::string& caFile) {
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (caFile.empty()) return;
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
}

// The buffer has the more precise message but may stay empty, so it must start out zeroed, as both
// callers make it.
std::string ErrorText(CURLcode code, const char* errors) {
  return *errors ? std::string(errors) : std::string(curl_easy_strerror(code));
}

}  // namespace

DeliveryResult PostJson(const std::string& url, const std::string& json, const std::string& caFile,
                        std::chrono::seconds timeout) {
  char errors[CURL_ERROR_SIZE] = {};
  Easy curl = NewEasy(timeout, errors);
  if (!curl) return {false, "cannot set up libcurl"};
  VerifyPeerAgainst(curl.get(), caFile);
  List headers(curl_slist_append(nullptr, "Content-Type: application/json"));
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // A URL of another scheme, such as file:, ends in an error.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy the body here; the size on the next line lets it contain NUL bytes.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, json.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "uninstall-stats");
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return {false, ErrorText(code, errors)};
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error is still CURLE_OK for libcurl, so the status decides: 204 is delivered, while
  // 302 gives "HTTP 302".
  if (status < 200 || status > 299) return {false, "HTTP " + std::to_string(status)};
  return {true, ""};
}

DeliveryResult SendMail(const MailServer& server, const std::string& from,
                        const std::vector<std::string>& to, const std::string& message,
                        std::chrono::seconds timeout) {
  char errors[CURL_ERROR_SIZE] = {};
  Easy curl = NewEasy(timeout, errors);
  if (!curl) return {false, "cannot set up libcurl"};
  VerifyPeerAgainst(curl.get(), server.caFile);
  List recipients;
  for (const std::string& address : to) {
    // The append returns the list's head, which is the old pointer from the second address on.
    // Without release(), reset() would free the list that was just extended.
    recipients.reset(curl_slist_append(recipients.release(), ("<" + address + ">").c_str()));
  }
  const std::string mailFrom = "<" + from + ">";
  Reading reading{&message};
  curl_easy_setopt(curl.get(), CURLOPT_URL, server.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // STARTTLS whenever the server offers it; a server that does not is spoken to in plain text,
  // as mail between servers is.
  curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!server.user.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, server.user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, server.password.c_str());
  }
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &reading);
  // Makes libcurl send a mail from the read callback.
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  const CURLcode code = curl_easy_perform(curl.get());
  // A refusal by the mail server arrives as an error code, so no status is read. By default one
  // refused recipient fails the whole delivery.
  if (code != CURLE_OK) return {false, ErrorText(code, errors)};
  return {true, ""};
}

std::string UrlForLog(const std::string& url) {
  const std::size_t scheme = url.find("://");
  // Without a scheme the host cannot be told from the rest, so nothing of the text is shown.
  if (scheme == std::string::npos) return "(a URL)";
  std::size_t hostStart = scheme + 3;
  // The host part ends at the first of these; me:pw@box:8443/hook comes out as box:8443 and a
  // slash with an ellipsis.
  const std::size_t end = url.find_first_of("/?#", hostStart);
  std::string host = url.substr(hostStart, end == std::string::npos ? end : end - hostStart);
  // user:password@ before the host stays out of the log too.
  const std::size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  return url.substr(0, scheme + 3) + host + (end == std::string::npos ? "" : "/\u2026");
}

}  // namespace stats
