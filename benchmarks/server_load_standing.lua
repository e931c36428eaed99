-- wrk script of the results server's load benchmark (server_load.sh): GET
-- requests cycling through a file of paths, one a line (standing queries
-- of the stored groups at varied scores), each thread from its own place.
--   wrk ... -s server_load_standing.lua URL -- PATHS_FILE
local threads = {}
local count = 0

function setup(thread)
  thread:set("number", count)
  count = count + 1
  table.insert(threads, thread)
end

local paths = {}
local next_path = 1

function init(args)
  for line in io.lines(args[1]) do
    paths[#paths + 1] = line
  end
  next_path = (number * 7919) % #paths + 1
end

function request()
  local path = paths[next_path]
  next_path = next_path % #paths + 1
  return wrk.format("GET", path)
end
