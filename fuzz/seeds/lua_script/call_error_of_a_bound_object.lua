-- Scripts of the game's configuration: values, includes on disk and in a volume.
local a, b, c = includelocal t = Terr s = AnimatedScreenParams()
("helper.lua")
locals.background = 'loading.dds'
local a = Applicat 