-- wrk: posts with signed tokens read from the file named by the first argument; each thread takes
-- every n-th token, so no token is used twice. Counts the acknowledged posts (303).
local threads = {}

function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end

function init(args)
  tokens = {}
  local n = 0
  for line in io.lines(args[1]) do
    if n % tonumber(args[2]) == id then tokens[#tokens + 1] = line end
    n = n + 1
  end
  next_token = 0
  acknowledged = 0
  refused = 0
end

function request()
  next_token = next_token % #tokens + 1
  return wrk.format("POST", "/qms/qmscores.asp", {["Content-Type"] = "application/x-www-form-urlencoded"},
                    "name=bench&token=" .. tokens[next_token])
end

function response(status)
  if status == 303 then acknowledged = acknowledged + 1 else refused = refused + 1 end
end

function done(summary, latency, requests)
  local ok, bad = 0, 0
  for _, thread in ipairs(threads) do
    ok = ok + thread:get("acknowledged")
    bad = bad + thread:get("refused")
  end
  io.write(string.format("posts acknowledged: %d (%.0f/s), refused: %d\n", ok,
                         ok / (summary.duration / 1e6), bad))
end
