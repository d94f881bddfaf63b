#pragma once

// What Uninstall.exe and the statistics server agree on, the one copy both halves compile
// against: the request the program sends (one GET of ReportPath with the three keys), the reason
// texts it may carry, and the reply that confirms it. Changing a value here changes the wire for
// reports already in the field, so old programs keep sending the old values.
//
// Plain constexpr char arrays and ints only: the program is built without exceptions and RTTI and
// has no C++ library at run time, so nothing here may need one (no std::string_view, no
// <cstring>). Inline, so that every translation unit shares one copy of each text.

namespace wire {

// The request: GET ReportPath?prj=PRODUCT&reason=REASON&os=WINDOWS, each value percent-encoded.
inline constexpr char ReportPath[] = "/stat/uninstall.php";
inline constexpr char ProductKey[] = "prj";
inline constexpr char ReasonKey[] = "reason";
inline constexpr char OsKey[] = "os";

// The product code is the first argument of the program's command line, where an uninstaller
// cannot always quote a blank: there ProductCodeBlank stands for one, and the program sends a
// blank in its place. The server's command line reads a maker's product code the same way.
inline constexpr char ProductCodeBlank = '_';

// The dialog's seven reasons, in the order of its buttons, each exactly as it is shown and sent.
// The server stores a reason as its index here, so the order never changes.
inline constexpr int ReasonCount = 7;
inline constexpr const char* ReasonTexts[ReasonCount] = {
    "Unstable",      "Lacks some functions", "Resource hungry", "Unfriendly interface",
    "Too expensive", "Upgrade version",      "Other",
};
// The last reason takes the user's own words: its text, OtherSeparator, then the typed text.
inline constexpr int OtherReasonIndex = ReasonCount - 1;
inline constexpr char OtherSeparator[] = ": ";
inline constexpr char OtherPrefix[] = "Other: ";

// The names of Windows the program sends as `os`, one for each version it tells apart, in the
// order of its own table (OsKind); "Unknown" for anything else. The server shows these by name
// and groups every other value a sender made up.
inline constexpr int WindowsNameCount = 27;
inline constexpr const char* WindowsNames[WindowsNameCount] = {
    "Unknown",
    "Windows 95",
    "Windows 95 OSR 2",
    "Windows 98",
    "Windows 98SE",
    "Windows ME",
    "Windows NT31",
    "Windows NT35",
    "Windows NT351",
    "Windows NT4",
    "Windows 2000",
    "Windows XP",
    "Windows Server 2003",
    "Windows Vista",
    "Windows Server 2008",
    "Windows 7",
    "Windows Server 2008 R2",
    "Windows 8",
    "Windows Server 2012",
    "Windows 8.1",
    "Windows Server 2012 R2",
    "Windows 10",
    "Windows 11",
    "Windows Server 2016",
    "Windows Server 2019",
    "Windows Server 2022",
    "Windows Server 2025",
};

// The reply that confirms a stored report: the body's last line is exactly ConfirmingLine; the
// server sends it as ConfirmingBody. Any other reply, or none within ReplyWaitMs of the request's
// start, makes the program offer the mail message instead.
inline constexpr char ConfirmingLine[] = "OK";
inline constexpr char ConfirmingBody[] = "OK\r\n";
inline constexpr unsigned ReplyWaitMs = 3000;

// Whether the text at `text` starts with `start` (both NUL-terminated), for the checks below and
// each half's own.
constexpr bool StartsWith(const char* text, const char* start) {
  for (; *start != '\0'; ++text, ++start) {
    if (*text != *start) return false;
  }
  return true;
}
constexpr bool SameText(const char* a, const char* b) {
  return StartsWith(a, b) && StartsWith(b, a);
}
constexpr int TextLength(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

static_assert(StartsWith(OtherPrefix, ReasonTexts[OtherReasonIndex]) &&
                  SameText(OtherPrefix + TextLength(ReasonTexts[OtherReasonIndex]), OtherSeparator),
              "the Other prefix is the last reason's text and the separator");
static_assert(StartsWith(ConfirmingBody, ConfirmingLine) &&
                  SameText(ConfirmingBody + TextLength(ConfirmingLine), "\r\n"),
              "the confirming body is the confirming line and CR LF");

}  // namespace wire
