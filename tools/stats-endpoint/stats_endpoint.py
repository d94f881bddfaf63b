#!/usr/bin/env python3
"""A local stand-in for the maker's statistics server.

Answers GET /stat/uninstall.php?prj=...&reason=...&os=... the way the program needs to count a
report as confirmed: a status line, headers (never "Connection: close"), the empty line, then
"OK" and its line end. Each report is printed on one line and appended as a JSON line to a file.
Any other path gets 404, a query that is not exactly the three keys, each once and well encoded,
gets 400. Only the standard library is used.

    stats_endpoint.py [--host 127.0.0.1] [--port 8080] [--log uninstall-reports.jsonl]

When the port is taken it says so and exits with status 2.
"""

import argparse
import datetime
import errno
import http.server
import json
import re
import sys
import threading
import urllib.parse

STATS_PATH = "/stat/uninstall.php"
REPORT_KEYS = ("prj", "reason", "os")
# "%" must start an escape of exactly two hex digits; the program never sends anything else.
BAD_ESCAPE = re.compile(r"%(?![0-9A-Fa-f]{2})")


class MalformedQuery(ValueError):
    pass


def decode_value(raw, encoding):
    """A query value as the program's UrlEncode writes it: "+" for a blank, %xx for a byte."""
    if BAD_ESCAPE.search(raw):
        raise MalformedQuery("bad percent escape in %r" % raw)
    return urllib.parse.unquote_to_bytes(raw.replace("+", " ")).decode(encoding, "replace")


def parse_report(query, encoding):
    """The three values of a report query, or MalformedQuery."""
    values = {}
    for field in query.split("&"):
        key, equals, raw = field.partition("=")
        if not equals:
            raise MalformedQuery("field without '=': %r" % field)
        if key not in REPORT_KEYS:
            raise MalformedQuery("unknown key %r" % key)
        if key in values:
            raise MalformedQuery("key %r given twice" % key)
        values[key] = decode_value(raw, encoding)
    missing = [key for key in REPORT_KEYS if key not in values]
    if missing:
        raise MalformedQuery("missing key(s): %s" % ", ".join(missing))
    return values


class ReportLog:
    """Prints each report on one line and appends it to the log file; safe across threads."""

    def __init__(self, path, out):
        self.path = path
        self.out = out
        self.lock = threading.Lock()

    def add(self, report):
        line = json.dumps(report, ensure_ascii=False)
        with self.lock:
            with open(self.path, "a", encoding="utf-8") as log:
                log.write(line + "\n")
            self.out.write("report: prj=%r reason=%r os=%r from %s\n"
                           % (report["prj"], report["reason"], report["os"], report["peer"]))
            self.out.flush()


class StatsHandler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.1 keeps the connection open after the reply, as real servers do; the program
    # closes it when it is done.
    protocol_version = "HTTP/1.1"
    server_version = "stats-endpoint"

    def do_GET(self):
        try:
            path, _, query = self.path.partition("?")
            if path != STATS_PATH:
                self.reply(404, "Not Found\r\n")
                return
            try:
                values = parse_report(query, self.server.encoding)
            except MalformedQuery as problem:
                self.reply(400, "Bad Request: %s\r\n" % problem)
                return
            report = {
                "time": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
                "peer": self.client_address[0],
                "user_agent": self.headers.get("User-Agent", ""),
                "host": self.headers.get("Host", ""),
            }
            report.update(values)
            self.server.reports.add(report)
            self.reply(200, "OK\r\n")
        except (ConnectionError, OSError):
            # The client went away mid-reply; nothing to answer.
            self.close_connection = True

    def reply(self, status, body):
        data = body.encode("ascii", "replace")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, format, *args):
        sys.stderr.write("stats-endpoint: %s %s\n" % (self.address_string(), format % args))


class StatsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # One bad connection never ends the server; say what happened and go on.
        sys.stderr.write("stats-endpoint: error with %s: %s\n" % (client_address[0], sys.exc_info()[1]))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local statistics endpoint for Uninstall.exe")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (loopback)")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--log", default="uninstall-reports.jsonl",
                        help="file that each report is appended to as a JSON line")
    parser.add_argument("--encoding", default="cp1252",
                        help="code page of the bytes in the query values (the sender's ANSI code page)")
    args = parser.parse_args(argv)
    try:
        server = StatsServer((args.host, args.port), StatsHandler)
    except OSError as problem:
        if problem.errno == errno.EADDRINUSE:
            sys.stderr.write("stats-endpoint: port %d on %s is taken; stop whatever listens there "
                             "or choose another port with --port\n" % (args.port, args.host))
        else:
            sys.stderr.write("stats-endpoint: cannot listen on %s:%d: %s\n"
                             % (args.host, args.port, problem))
        return 2
    server.encoding = args.encoding
    server.reports = ReportLog(args.log, sys.stdout)
    print("stats-endpoint: listening on http://%s:%d%s, reports go to %s"
          % (args.host, server.server_address[1], STATS_PATH, args.log), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
