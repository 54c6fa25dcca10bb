local t = setmetatable({}, {__index = function(t, k) return k .. "!" end})
return t.x, string.rep("ab", 3), select("#", include("s.lua"))
