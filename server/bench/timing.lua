-- wrk script for timing one page: prints one line of figures at the end, which
-- scripts/bench-server reads.

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "WRK requests=%d non2xx=%d connect=%d read=%d write=%d timeout=%d seconds=%.3f " ..
    "p50us=%d p99us=%d\n",
    summary.requests, e.status, e.connect, e.read, e.write, e.timeout,
    summary.duration / 1e6, latency:percentile(50), latency:percentile(99)))
end
