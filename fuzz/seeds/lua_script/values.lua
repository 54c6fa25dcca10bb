units = {
  tank = { speed = 1.5, armour = 30, colour = color(1, 0.5, 0, 1), bounds = bounds(2, 3) },
  scout = { speed = 4, turn = quaternion(0, 0, 0, 1), at = vec3(1, 2, 3), uv = vec2(0.5, 0.25) },
}
local text = lng_res("farewell")
for name, unit in pairs(units) do cprint(name, unit.speed, FogMode.LINEAR, MipFilter.POINT, PI) end
return units, text
