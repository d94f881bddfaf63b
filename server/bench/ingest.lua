-- wrk script: real report URLs, as the program encodes them ("+" for a blank, "%xx" in lower-case
-- hex, windows-1252 and windows-1251 bytes escaped), cycling through products, reasons and systems.
-- Its figures at the end come from report.lua beside it.

dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "report.lua")

local products = {"Demo", "PhotoTool", "Backup+Pro", "Notes"}
local reasons = {
  "Unstable", "Lacks+some+functions", "Resource+hungry", "Unfriendly+interface",
  "Too+expensive", "Upgrade+version", "Other%3a+", "Other%3a+too+slow",
  "Other%3a+caf%e9+cr%e8me", "Other%3a+%cd%e5+%ed%f0%e0%e2%e8%f2%f1%ff",
}
local systems = {"Windows+XP", "Windows+7", "Windows+10", "Windows+11", "Windows+Vista"}

local requests = {}
local next_request = 1

function init(args)
  -- wrk.format takes its headers table instead of wrk.headers, so the -H headers are copied in.
  local headers = {["User-Agent"] = "KOL-HTTP"}
  for name, value in pairs(wrk.headers) do headers[name] = value end
  for _, product in ipairs(products) do
    for _, reason in ipairs(reasons) do
      for _, system in ipairs(systems) do
        local path = "/stat/uninstall.php?prj=" .. product .. "&reason=" .. reason .. "&os=" .. system
        requests[#requests + 1] = wrk.format("GET", path, headers)
      end
    end
  end
  next_request = math.random(#requests)
end

function request()
  local r = requests[next_request]
  next_request = next_request % #requests + 1
  return r
end
