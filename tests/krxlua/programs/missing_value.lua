-- Once differed: a call of a function that gives no value left nothing on the stack, and the
-- assignment took the previous statement's variable instead: c became 0, then a string, and a
-- loop's counter was set back each turn.
function Nothing(a)
  if a > 0 then return end
  return a
end
local c = 0
local x = 0
c = 5
x = Nothing(1)
if x == nil then Debugout("x is nil, c=" .. c) end
local s = "str"
c = 5
s = Nothing(2)
if s == nil then Debugout("s is nil, c=" .. c) end
local n = 0
while n < 4 do n = n + 1 x = Nothing(n) end
Debugout("n=" .. n)
