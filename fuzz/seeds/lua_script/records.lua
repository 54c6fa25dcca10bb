local t = TerrainParams()
t.heightMap = 'hills.raw'
t.LOD:setLevelDistances({ 10, 20, 40 })
local s = AnimatedScreenParams()
s.background = 'loading.dds'
local a = ApplicationParams()
a.width = 800
return s, a, t
