-- wrk script: ingest.lua's report URLs, each connection waiting STATS_BENCH_DELAY_MS milliseconds
-- (default 10) after each reply before its next request, so that C connections send about
-- C / (delay + latency) requests a second: a load below the peak, whose latency wrk measures from
-- the request's send, without the wait.

dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "ingest.lua")

local pause = tonumber(os.getenv("STATS_BENCH_DELAY_MS") or "10")

function delay()
  return pause
end
