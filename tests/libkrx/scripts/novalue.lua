-- A call of a function that gives no value is nil, as in Lua: no assignment writes a variable it
-- does not name. Lua 5.4 prints golden/novalue.out for this file (with Debugout = print and a
-- call of Main at its end).
function Show(v)
  if v == nil then return "nil" end
  return "" .. v
end
function Nothing(a)
  if a > 0 then return end
  return a
end
function FallsOff(a)
  if a < 0 then return a end
end
function Other()
  local c = 0
  local x = 0
  c = 5
  x = Nothing(1)
  Debugout("other: c=" .. c .. " x=" .. Show(x))
end
function Text()
  local c = 0
  local s = "str"
  c = 5
  s = FallsOff(1)
  Debugout("text: c=" .. c .. " s=" .. Show(s))
end
function Loop()
  local n = 0
  local y = 0
  while n < 4 do n = n + 1 y = Nothing(n) end
  Debugout("loop: n=" .. n .. " y=" .. Show(y))
end
function First()
  local first = Nothing(1)
  Debugout("first: " .. Show(first) .. " " .. Show(Nothing(0)) .. " " .. Show(FallsOff(-2)))
end
function Main()
  Other()
  Text()
  Loop()
  First()
end
