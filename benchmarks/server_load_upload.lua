-- wrk script of the results server's load benchmark (server_load.sh): POST
-- /api/v1/results with the bodies of a file, one JSON result a line. Each
-- thread sends its own share of the lines (line k goes to thread k mod
-- threads), so no body is sent twice while the file lasts; at the end the
-- answers are counted by status.
--   wrk ... -s server_load_upload.lua URL -- BODIES_FILE THREADS
local threads = {}
local count = 0

function setup(thread)
  thread:set("number", count)
  count = count + 1
  table.insert(threads, thread)
end

local bodies = {}
local next_body = 1
local headers = {["Content-Type"] = "application/json"}
created = 0
repeated = 0
other = 0
wrapped = 0

function init(args)
  local total = tonumber(args[2])
  local line_number = 0
  for line in io.lines(args[1]) do
    if line_number % total == number then
      bodies[#bodies + 1] = line
    end
    line_number = line_number + 1
  end
end

function request()
  local body = bodies[next_body]
  next_body = next_body + 1
  if next_body > #bodies then
    next_body = 1
    wrapped = wrapped + 1
  end
  return wrk.format("POST", "/api/v1/results", headers, body)
end

function response(status, headers, body)
  if status == 201 then
    created = created + 1
  elseif status == 409 then
    repeated = repeated + 1
  else
    other = other + 1
  end
end

function done(summary, latency, requests)
  local sums = {created = 0, repeated = 0, other = 0, wrapped = 0}
  for _, thread in ipairs(threads) do
    for name, _ in pairs(sums) do
      sums[name] = sums[name] + thread:get(name)
    end
  end
  io.write(string.format("answers: %d created (201), %d sent before (409), %d other; " ..
                         "bodies reused %d times\n",
                         sums.created, sums.repeated, sums.other, sums.wrapped))
end
