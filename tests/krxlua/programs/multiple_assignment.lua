-- Once differed: "local a, b = 1, 2" left a nil and b 1, and "a, b = b, a" did not compile.
function Show(v)
  if v == nil then return "nil" end
  return "" .. v
end
function Twice(v)
  return v * 2
end
local a, b = 1, 2
Debugout(Show(a) .. " " .. Show(b))
a, b = b, a
Debugout(Show(a) .. " " .. Show(b))
local c, d, e = 7
Debugout(Show(c) .. " " .. Show(d) .. " " .. Show(e))
c, d = Twice(c), Twice(c), Debugout("the third value is still taken")
Debugout(Show(c) .. " " .. Show(d))
function Swap(p, q)
  p, q = q, p
  return p .. q
end
Debugout(Swap("x", "y"))
