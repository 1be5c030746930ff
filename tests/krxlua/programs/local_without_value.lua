-- Once differed: "local y" without a value kept what an earlier turn of its loop gave it.
local i = 0
while i < 3 do
  local y
  if i == 0 then y = 5 end
  if y == nil then Debugout("nil") else Debugout("" .. y) end
  i = i + 1
end
