-- Scripts of the game's configuration: values, includes on disk and in a volume.
local a, b, c = include("helper.lua")
local v, id = include("../lib/util.lua")
local again = include("../lib/deep/again.lua")
cprint(a, b, c[1], v.x, id, again)
local ok, err = pcall(include, "../lib/broken.lua")
cprint(ok, err)
ok, err = pcall(include, "missing.lua")
return { ok = ok, up = include("more/up.lua") }
