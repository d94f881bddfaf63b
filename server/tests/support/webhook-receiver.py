#!/usr/bin/env python3
"""An HTTP receiver for the tests' webhooks, on loopback: answers every POST 200 and writes its
body to FOLDER as N.json (under a temporary name renamed into place), and its path to N.path.
Runs until killed.

    webhook-receiver.py FOLDER PORT
"""
import http.server
import os
import sys


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            count[0] += 1
            base = os.path.join(folder, str(count[0]))
            with open(base + ".path", "w") as out:
                out.write(self.path + "\n" + self.headers.get("Content-Type", "") + "\n")
            with open(base + ".tmp", "wb") as out:
                out.write(body)
            os.rename(base + ".tmp", base + ".json")
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", port), Handler)
    with open(os.path.join(folder, "ready"), "w") as out:
        out.write("ready\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
