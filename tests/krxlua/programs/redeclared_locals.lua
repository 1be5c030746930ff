-- Once differed: a local declared again where its name was a parameter did not compile ("double
-- declaration ... with different types"), and one whose value read the name it shadows read the
-- new, empty local instead (nil).
function Show(v)
  if v == nil then return "nil" end
  return "" .. v
end
local g = 4
local text = "a"
function Bump(n)
  local n = n + 1
  local n = n * 10
  return n
end
function Twice(s)
  local s = s .. s
  return s
end
function FromOutside()
  local g = g * 2
  local text = text .. "b"
  local tostring = tostring
  local Show = Show
  local Twice = Twice(Show(g))
  return text .. tostring(g) .. Twice
end
function Branch(c)
  local x = 1
  if c then
    local y = 2
  end
  local x = x + 1
  return x
end
function Unbound()
  local nothing = nothing
  return nothing
end
Debugout(Show(Bump(4)))
Debugout(Twice("xy"))
Debugout(FromOutside())
Debugout(Show(g) .. text)
Debugout(Show(Branch(false)) .. Show(Branch(true)))
Debugout(Show(Unbound()))
local g = g + 1
Debugout(Show(g))
