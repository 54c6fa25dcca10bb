#pragma once
// The widgets' fixture (interface, theme, fonts, sounds, mouse, clock and
// Lua records), with the drawn quads read back from the frame log as
// rectangles: each run of six vertices of a triangle list is one rectangle
// (an image, a fill or a border strip).
#include "support/widget_lua.h"

#include "engine/lua/LuaConfig.h"

#include <string>
#include <vector>

namespace guitest {

struct Quad {
    std::string effect;
    IDirect3DBaseTexture9 * texture;
    gui::Rect rect;
    gui::RectF uv;  // image quads only
    DWORD colour;
    bool alphaBlend;
};

inline std::vector<Quad> quadsOf(std::vector<GuiDraw> const & draws) {
    std::vector<Quad> quads;
    for (GuiDraw const & d : draws) {
        if (d.type != D3DPT_TRIANGLELIST) continue;
        for (size_t v = 0; v + 6 <= d.vertices.size(); v += 6) {
            std::vector<float> const & a = d.vertices[v];
            std::vector<float> const & b = d.vertices[v + 4];
            Quad q{d.effect, d.texture, gui::Rect(), gui::RectF(), d.colour(v), d.alphaBlend};
            q.rect = gui::Rect(int(a[0]), int(a[1]), int(b[0] - a[0]), int(b[1] - a[1]));
            if (a.size() >= 6) q.uv = gui::RectF(a[4], a[5], b[4] - a[4], b[5] - a[5]);
            quads.push_back(q);
        }
    }
    return quads;
}

inline std::string rectText(gui::Rect const & r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

class ContainerTest : public widgettest::WidgetLuaTest {
protected:
    // One frame of the whole interface: the quads it drew.
    std::vector<Quad> drawFrame() {
        dc->draw();
        return quadsOf(flushFrame());
    }

    gui::Image whole(std::string const & texture) { return gui::Image::fromFile(texture, *rc); }
};

}  // namespace guitest
