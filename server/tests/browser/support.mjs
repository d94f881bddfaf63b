// What the browser tests stand on: the real uninstall-stats process on a loopback port it picks
// itself, reports sent to it as the program sends them, and the SQLite file read through Debian's
// sqlite3 beside the server. Every wait here is bounded and says what it waited for.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

export const binary = process.env.UNINSTALL_STATS_BINARY;
export const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
export const MsPerDay = 86400000;

export function utcDay(ms = Date.now()) {
  return Math.floor(ms / MsPerDay);
}

export function dayText(day) {
  return new Date(day * MsPerDay).toISOString().slice(0, 10);
}

export function temporaryFolder() {
  return mkdtempSync(path.join(os.tmpdir(), "uninstall-stats-browser-"));
}

export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}

export function run(args) {
  return execFileSync(binary, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], timeout: 120000 });
}

// Rows of a query on the SQLite file, each a list of texts.
export function sql(database, query) {
  const out = execFileSync("sqlite3", ["-readonly", "-separator", "\t", database, query], {
    encoding: "utf8",
    timeout: 30000,
  });
  return out.split("\n").filter((line) => line !== "").map((line) => line.split("\t"));
}

export function sqlNumber(database, query) {
  return Number(sql(database, query)[0][0]);
}

// The running server. `start` resolves once its log names the port it listens on.
export class Server {
  constructor(args) {
    this.args = args;
    this.log = "";
  }

  async start(timeoutMs = 20000) {
    this.process = spawn(binary, ["serve", ...this.args], { stdio: ["ignore", "ignore", "pipe"] });
    this.exited = new Promise((resolve) => this.process.once("exit", (code, signal) => resolve({ code, signal })));
    this.process.stderr.setEncoding("utf8");
    const ports = await new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`the server did not say where it listens within ${timeoutMs} ms:\n${this.log}`)),
        timeoutMs,
      );
      this.process.stderr.on("data", (text) => {
        this.log += text;
        const line = this.log.match(/listening on ([^;\n]*)/);
        if (line) {
          clearTimeout(timer);
          resolve([...line[1].matchAll(/:(\d+)/g)].map((match) => Number(match[1])));
        }
      });
      this.process.once("exit", (code) => {
        clearTimeout(timer);
        reject(new Error(`the server ended (${code}) before it listened:\n${this.log}`));
      });
    });
    this.ports = ports;
    this.port = ports[0];
    this.base = `http://127.0.0.1:${this.port}`;
    return this;
  }

  async stop(timeoutMs = 20000) {
    if (!this.process || this.process.exitCode !== null) return;
    this.process.kill("SIGTERM");
    const ended = await Promise.race([this.exited, new Promise((resolve) => setTimeout(() => resolve(null), timeoutMs))]);
    if (!ended) {
      this.process.kill("SIGKILL");
      throw new Error(`the server did not stop within ${timeoutMs} ms of SIGTERM`);
    }
  }
}

// The program's encoding of a value: unreserved bytes as they are, a blank as "+", every other
// byte as %xx in lower-case hex.
export function programEncode(text) {
  let out = "";
  for (const byte of Buffer.from(text, "latin1")) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-_.~]/.test(c)) out += c;
    else if (c === " ") out += "+";
    else out += "%" + byte.toString(16).padStart(2, "0");
  }
  return out;
}

// Sends one report exactly as Uninstall.exe does (one GET, User-Agent KOL-HTTP, Host without
// the port, nothing else) and resolves with the whole reply.
export function sendReport(port, product, reason, osName, timeoutMs = 10000) {
  const target = `/stat/uninstall.php?prj=${programEncode(product)}&reason=${programEncode(reason)}&os=${programEncode(osName)}`;
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    let reply = "";
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no whole reply to ${target} within ${timeoutMs} ms: ${JSON.stringify(reply)}`));
    }, timeoutMs);
    socket.setEncoding("latin1");
    socket.on("connect", () =>
      socket.write(`GET ${target} HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n`),
    );
    socket.on("data", (text) => {
      reply += text;
      if (reply.endsWith("OK\r\n") || /^HTTP\/1\.1 [45]/.test(reply)) {
        clearTimeout(timer);
        socket.destroy();
        resolve(reply);
      }
    });
    socket.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

// RFC 4180 records of a CSV text (quoted cells may hold commas, quotes and line ends).
export function parseCsv(text) {
  const records = [];
  let record = [];
  let cell = "";
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"';
        ++i;
      } else if (c === '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ",") {
      record.push(cell);
      cell = "";
    } else if (c === "\r" && text[i + 1] === "\n") {
      record.push(cell);
      records.push(record);
      record = [];
      cell = "";
      ++i;
    } else {
      cell += c;
    }
  }
  if (cell !== "" || record.length > 0) throw new Error("the CSV does not end with CR LF");
  return records;
}

export function writeToken(folder, token) {
  const file = path.join(folder, "token");
  writeFileSync(file, token + "\n");
  return file;
}
