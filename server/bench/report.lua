-- wrk script that reports: at the end it prints one "key=value" line a figure, which
-- server/bench/run/harness.py reads (wrk's own summary lines never have that shape). On its own it
-- times one URL; ingest.lua loads it for its requests' figures.

function done(summary, latency, requests)
  local e = summary.errors
  local figures = {
    {"requests", string.format("%d", summary.requests)},
    {"non2xx", string.format("%d", e.status)},
    {"connect", string.format("%d", e.connect)},
    {"read", string.format("%d", e.read)},
    {"write", string.format("%d", e.write)},
    {"timeout", string.format("%d", e.timeout)},
    {"seconds", string.format("%.3f", summary.duration / 1e6)},
    {"p50us", string.format("%d", latency:percentile(50))},
    {"p99us", string.format("%d", latency:percentile(99))},
  }
  for _, figure in ipairs(figures) do io.write(figure[1], "=", figure[2], "\n") end
end
