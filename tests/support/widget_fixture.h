#pragma once
// The interface of the gui tests with what the widgets need around them: a
// theme with a TrueType font, a bitmap font, the game's sound player, the
// lines of the console channel "gui", and helpers to drive the mouse, the
// keys and the clock and to read the frame's draws back.
#include "support/channel_capture.h"
#include "support/gui_fixture.h"

#include "engine/gui/Font.h"
#include "engine/gui/Image.h"
#include "engine/gui/Target.h"
#include "engine/gui/Theme.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace widgettest {

using gui::Point;
using gui::Rect;

// The sounds the interface asked the game to play.
struct SoundLog : IAudioListener {
    void playSound(CResourceId const & id) override { played.push_back(id.getId()); }
    std::vector<std::string> played;
};

// A listener noting each argument it is called with.
struct Calls {
    gui::Target1<int> target() {
        return gui::Target1<int>([this](int v) { got.push_back(v); });
    }
    std::vector<int> got;
};

class WidgetTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Room for a few hundred glyphs and images a frame.
        params.font1Verts = 1200;
        params.imageRectVerts = 1200;
        makeInterface();
        theme = std::make_shared<gui::Theme>("widgets");
        theme->addTTFont(0, gui::TTFontParams());
        dc->setTheme(theme);
        dc->addListener(sounds);
        // Glyphs 8 pixels wide and 10 high; ' ' to '~', the blank 4 wide. The
        // left texture coordinate of a glyph is its code / 256, so the drawn
        // text can be read back from the frame.
        std::vector<gui::Glyph> glyphs;
        int const font = rc->registerTexture(CResourceId("font.dds"));
        for (int c = 32; c < 127; ++c)
            glyphs.push_back(gui::Glyph{c == 32 ? 4 : 8, gui::RectF(c / 256.0f, 0, 1 / 256.0f, 0.04f), font});
        dc->setFont(gui::DataContext::font_menu, std::make_unique<gui::Font>(glyphs, 32, 10));
        guiChannel = std::make_unique<ChannelCapture>("gui");
    }

    void TearDown() override {
        guiChannel.reset();
        GuiTest::TearDown();
    }

    gui::Image image(char const * texture, Rect const & pixels = Rect(0, 0, 16, 16)) {
        return gui::Image::fromDesc(gui::ImageDesc(pixels, texture), *rc);
    }

    // One sample per point, with the same buttons held.
    void mouse(Point const & p, int buttons = 0) { dc->processMouse(p, buttons); }
    void click(Point const & p, int bits = 1) {
        mouse(p, bits);
        mouse(p, 0);
    }
    // The clock in steps of `step` milliseconds.
    void advance(int milliseconds, int step = 10) {
        for (int t = 0; t < milliseconds; t += step) dc->update(step);
    }

    // The lines written on "gui" since the last call.
    std::vector<std::string> guiLines() {
        std::vector<std::string> lines;
        std::istringstream in(guiChannel->text().substr(consumed));
        consumed = guiChannel->text().size();
        for (std::string line; std::getline(in, line);)
            if (line.rfind("gui> ", 0) == 0) lines.push_back(line.substr(5));
        return lines;
    }

    // The textures of the frame's image draws, by file name, one entry per
    // quad.
    std::vector<std::string> drawnImages() {
        std::vector<std::string> names;
        for (guitest::GuiDraw const & d : flushFrame()) {
            if (d.effect != "image.fx") continue;
            std::string name = "?";
            for (char const * candidate : {"a.dds", "b.dds", "default_texture.dds", "font.dds"})
                if (d.texture == textureNamed(candidate)) name = candidate;
            for (UINT q = 0; q < d.primitives / 2; ++q) names.push_back(name);
        }
        return names;
    }

    // A line of bitmap-font text read back from the frame: the glyphs drawn
    // at one height, in drawing order.
    struct DrawnLine {
        int x;
        int y;
        std::wstring text;
        DWORD colour;
    };
    std::vector<DrawnLine> drawnText() { return drawnText(flushFrame()); }
    static std::vector<DrawnLine> drawnText(std::vector<guitest::GuiDraw> const & frame) {
        std::vector<DrawnLine> lines;
        for (guitest::GuiDraw const & d : frame) {
            if (d.effect != "font.fx") continue;
            for (std::size_t v = 0; v + 6 <= d.vertices.size(); v += 6) {
                int const x = static_cast<int>(d.vertices[v][0]);
                int const y = static_cast<int>(d.vertices[v][1]);
                wchar_t const c = static_cast<wchar_t>(d.vertices[v][4] * 256.0f + 0.5f);
                auto line = std::find_if(lines.begin(), lines.end(), [y](DrawnLine const & l) { return l.y == y; });
                if (line == lines.end()) line = lines.insert(lines.end(), DrawnLine{x, y, L"", d.colour(v)});
                line->text += c;
            }
        }
        return lines;
    }

    std::shared_ptr<gui::Theme> theme;
    SoundLog sounds;
    std::unique_ptr<ChannelCapture> guiChannel;
    std::size_t consumed = 0;
};

}  // namespace widgettest
