#!/usr/bin/env python3
"""Three HTTP libraries (Boost.Beast, cpp-httplib, libmicrohttpd) as minimal servers answering
GET /stat/uninstall.php with 200 OK, without storage and with a simulated group commit: what each
sends, byte for byte, what each does at its limit, and each under load."""

import os
import subprocess

from harness import BENCH_DIR, SERVER_THREADS, Bench, peak_kib, stop, wait_port

REPLY_BYTES = os.path.join(BENCH_DIR, "candidates", "reply-bytes")


def candidate(bench, name, library, *options):
    """One candidate server on a new port, once it listens; the process and the port."""
    port = bench.next_port()
    process = bench.start(name, bench.program(f"candidate-{library}"), "--port", str(port),
                          *options)
    wait_port(port)
    return process, port


def reply_bytes(bench, library, port, *options):
    """What reply-bytes shows of one server, indented under its name."""
    bench.say(f"{library}:")
    shown = subprocess.run([REPLY_BYTES, str(port), *options], stdout=subprocess.PIPE, text=True,
                           timeout=60, check=True).stdout
    for line in shown.splitlines():
        bench.say("  " + line)


def load_options(variant, connections, storage):
    """The server's options for one load run."""
    if variant == "httplib":
        options = []
    elif variant == "httplib-tuned":
        options = ["--threads", str(connections), "--keep-alive-max", "1000000", "--tcp-nodelay"]
    else:
        options = ["--threads", str(SERVER_THREADS)]
    return options + (["--commit"] if storage == "commit" else [])


def main():
    with Bench("candidates", __doc__) as bench:
        bench.machine()
        bench.build("candidate-beast", "candidate-httplib", "candidate-mhd")
        bench.say("== HTTP library candidates: GET /stat/uninstall.php -> 200 OK")
        bench.say("-- replies, byte for byte (the program's own request):")
        for library in ("beast", "httplib", "mhd"):
            server, port = candidate(bench, f"{library}-bytes", library, "--threads", "4")
            reply_bytes(bench, library, port, "--pid", str(server.pid))
            stop(server)
        bench.say("-- at the limit: 2 pool threads (cpp-httplib), 2 connections at most "
                  "(libmicrohttpd)")
        for library, *options in (["httplib", "--threads", "2"],
                                  ["mhd", "--threads", "2", "--connection-limit", "2"],
                                  ["beast", "--threads", "2"]):
            server, port = candidate(bench, f"{library}-limit", library, *options)
            reply_bytes(bench, library, port, "--hold", "2")
            stop(server)

        bench.say("-- load (commit: the reply waits for a simulated group commit, 0.2 ms a commit)")
        bench.row_header()
        for variant in ("beast", "httplib", "httplib-tuned", "mhd"):
            for storage in ("none", "commit"):
                for connections in bench.connection_counts:
                    for mode in ("keep-alive", "close"):
                        server, port = candidate(bench, variant, variant.removesuffix("-tuned"),
                                                 *load_options(variant, connections, storage))
                        figures = bench.load(port, mode, connections)
                        bench.row(f"{variant}/{storage}", mode, connections, figures,
                                  peak_kib(server.pid))
                        stop(server)
        bench.say(f"httplib: its default pool ({max(os.cpu_count() - 1, 8)} threads here) and "
                  "keep-alive max (5), Nagle on; httplib-tuned: one pool thread per connection, no "
                  "keep-alive max, TCP_NODELAY")


if __name__ == "__main__":
    main()
