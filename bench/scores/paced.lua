-- wrk: each connection waits this many milliseconds between its requests (first argument), so the
-- rate is about connections * 1000 / pause; prints the rate reached.
function init(args)
  pause = tonumber(args[1])
end

function delay()
  return pause
end

function done(summary, latency, requests)
  io.write(string.format("rate: %.0f requests/s\n", summary.requests / (summary.duration / 1e6)))
end
