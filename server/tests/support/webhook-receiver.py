#!/usr/bin/env python3
"""An HTTP receiver for the tests' webhooks, on loopback: answers every POST 200 and writes its
body to FOLDER as N.json (under a temporary name renamed into place), and its path to N.path.
With --tls CERT KEY it speaks HTTPS only, with that certificate, and N.tls holds the TLS version
of each POST (a client that refuses the certificate ends its connection only). Runs until killed.

    webhook-receiver.py FOLDER PORT [--tls CERT KEY]
"""
import argparse
import http.server
import os
import ssl


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("folder")
    arguments.add_argument("port", type=int)
    arguments.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = arguments.parse_args()
    folder = args.folder
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            count[0] += 1
            base = os.path.join(folder, str(count[0]))
            with open(base + ".path", "w") as out:
                out.write(self.path + "\n" + self.headers.get("Content-Type", "") + "\n")
            if isinstance(self.connection, ssl.SSLSocket):
                with open(base + ".tls", "w") as out:
                    out.write(self.connection.version() + "\n")
            with open(base + ".tmp", "wb") as out:
                out.write(body)
            os.rename(base + ".tmp", base + ".json")
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(folder, "ready"), "w") as out:
        out.write("ready\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
