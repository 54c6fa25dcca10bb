local r = RenderContexParams()
r.viewport = gui.Rect(0, 0, 640, 480)
local theme = Theme("hud")
local font = gui.TTFontDesc()
font.logical_height = 14
theme:addTTFont(gui.FontIds.font_tooltip, font)
return { render = r, theme = theme, fontMessages = FixedWidthFont("messages") }
