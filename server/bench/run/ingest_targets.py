"""The ingest targets that ingest.py and synchronous.py load: nginx answering OK, nginx + php-fpm +
a PHP script on SQLite, and this server on SQLite or PostgreSQL, each with a fresh store."""

import glob
import os
import shutil
import time

from harness import BENCH_DIR, fill, output, peak_kib, sql, stop, wait_port


def check_stored(bench, label, stored, figures):
    """The stored count beside wrk's 200 replies. Every 200 must be stored; a few more may be, the
    reports whose replies were in flight when wrk stopped."""
    ok = figures["ok"]
    if stored < ok:
        verdict = "FEWER STORED THAN CONFIRMED"
    else:
        verdict = f"ok: {stored - ok} more stored, replies in flight when wrk stopped"
    bench.say(f"    {label:<26} stored {stored}, 200 replies {ok} ({verdict})")


def start_nginx(bench, name, location):
    """A private nginx on a new port with one location block; the process, once it listens."""
    port = bench.next_port()
    folder = os.path.join(bench.work, name)
    os.makedirs(folder, exist_ok=True)
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w") as out:
        out.write(fill("nginx.conf", workers=bench.threads, dir=folder, port=port,
                       location=location))
    process = bench.start(name, "nginx", "-c", conf, "-p", folder)
    wait_port(port)
    return process, port


def nginx_ok(bench, mode, connections):
    process, port = start_nginx(bench, "nginx-ok", fill("location-ok.conf"))
    figures = bench.load(port, mode, connections)
    bench.row("nginx OK (ceiling)", mode, connections, figures, peak_kib(process.pid))
    stop(process)
    return figures


def nginx_php(bench, mode, connections):
    folder = os.path.join(bench.work, "php")
    shutil.rmtree(folder, ignore_errors=True)
    www = os.path.join(folder, "www")
    os.makedirs(www)
    shutil.copytree(os.path.join(BENCH_DIR, "php", "stat"), os.path.join(www, "stat"))
    database = os.path.join(folder, "reports.db")
    output(["sqlite3", database, "PRAGMA journal_mode=WAL; CREATE TABLE reports (id INTEGER "
            "PRIMARY KEY, received_at INTEGER, product TEXT, reason TEXT, os TEXT);"])
    socket_path = os.path.join(folder, "fpm.sock")
    conf = os.path.join(folder, "php-fpm.conf")
    with open(conf, "w") as out:
        out.write(fill("php-fpm.conf", dir=folder, socket=socket_path))
    fpm = sorted(glob.glob("/usr/sbin/php-fpm*"))[0]
    php = bench.start("php-fpm", fpm, "--nodaemonize", "--allow-to-run-as-root", "--fpm-config",
                      conf)
    wait_socket(socket_path)
    nginx, port = start_nginx(bench, "php/nginx",
                              fill("location-php.conf", www=www, socket=socket_path))
    figures = bench.load(port, mode, connections)
    label = "nginx + php-fpm + SQLite"
    bench.row(label, mode, connections, figures, peak_kib(nginx.pid) + peak_kib(php.pid))
    stop(nginx)
    stop(php)
    check_stored(bench, label, int(sql("sqlite:" + database, "SELECT count(*) FROM reports")),
                 figures)
    return figures


def this_server(bench, label, database, mode, connections, *options, during=None,
                delay_ms=None):
    """This server with a fresh store. wrk's connections all come from 127.0.0.1: one client,
    whose share of connections must hold them all. DURING (called with the server's pid and the
    run's length once wrk runs) and DELAY_MS as for Bench.load."""
    port = bench.next_port()
    server = bench.serve(port, database, "--max-connections-per-client", "4096", *options)
    watch = None if during is None else (lambda seconds: during(server.pid, seconds))
    figures = bench.load(port, mode, connections, during=watch, delay_ms=delay_ms)
    bench.row(label, mode, connections, figures, peak_kib(server.pid))
    stop(server)
    check_stored(bench, label, int(sql(database, "SELECT count(*) FROM reports")), figures)
    return figures


def sqlite_server(bench, label, mode, connections, *options, **watch):
    folder = os.path.join(bench.work, "server-sqlite")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    database = "sqlite:" + os.path.join(folder, "reports.db")
    return this_server(bench, label, database, mode, connections, *options, **watch)


def pg_server(bench, cluster_uri, mode, connections, **watch):
    """This server on PostgreSQL, a fresh database for every run."""
    name = f"bench_{os.getpid()}_{bench.port}"
    output(["psql", cluster_uri, "-qc", f"CREATE DATABASE {name}"])
    uri = cluster_uri.rsplit("/", 1)[0] + "/" + name
    figures = this_server(bench, "this server, PostgreSQL", uri, mode, connections, **watch)
    output(["psql", cluster_uri, "-qc", f"DROP DATABASE {name}"])
    return figures


def wait_socket(path):
    """Until php-fpm made its socket, at most 10 s."""
    for _ in range(100):
        if os.path.exists(path):
            return
        time.sleep(0.1)
    raise RuntimeError("bench-server: php-fpm made no socket in 10 s")
