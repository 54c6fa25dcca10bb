#include "sample_hud.h"

#include "sample_files.h"

#include "engine/console/Console.h"
#include "engine/gui/DataContext.h"
#include "engine/gui/Event.h"
#include "engine/gui/GuiLostReset.h"
#include "engine/gui/Image.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/UIConfig.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/SelectionScrollWindow.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/TTStaticText.h"
#include "engine/gui/widgets/ToolTip.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/lua/LuaRecord.h"
#include "utils/Utf8.h"

#include <d3dx9.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using sample::writeText;
using sample::writeTexture;

// The interface's effects: lines and colour rectangles take their vertex
// colours, images and glyphs a texture tinted by them; all in the
// interface's pixel space through mWorldViewProj.
char const kInterfaceColourEffect[] = R"fx(
float4x4 mWorldViewProj; bool bAlphaBlend = false;
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; };
VS_OUT VS(float3 p : POSITION, float4 colour : COLOR0) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mWorldViewProj);
    o.colour = colour;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return i.colour; }
technique Interface {
    pass Draw { AlphaBlendEnable = <bAlphaBlend>; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                ZEnable = false; CullMode = None;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { AlphaBlendEnable = false; ZEnable = true; CullMode = CCW; }
}
)fx";

char const kInterfaceTextureEffect[] = R"fx(
float4x4 mWorldViewProj; texture tTex1; bool bAlphaBlend = false;
sampler2D sTex = sampler_state { Texture = <tTex1>; MinFilter = Point; MagFilter = Point;
                                 AddressU = Clamp; AddressV = Clamp; };
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT VS(float3 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mWorldViewProj);
    o.colour = colour;
    o.uv = uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sTex, i.uv) * i.colour; }
technique Interface {
    pass Draw { AlphaBlendEnable = <bAlphaBlend>; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                ZEnable = false; CullMode = None; Texture[0] = <tTex1>;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { AlphaBlendEnable = false; ZEnable = true; CullMode = CCW; }
}
)fx";

// The interface designer's description: how it draws, its theme and
// fonts, the HUD's button with its three looks and caption, and the build
// menu with its entries' captions.
char const kHudScript[] = R"lua(
local render = RenderContexParams()
render.viewport = gui.Rect(0, 0, 640, 480)
render.lineEffect = "line.fx"
render.colorRectEffect = "color.fx"
render.imageRectEffect = "image.fx"
render.font1Effect = "font.fx"

local theme = Theme("hud")
theme.toolTip.textSpacing = 2
theme.toolTip.textColor = gui.Color(1, 1, 0.8, 1)
theme.toolTip.font = gui.FontIds.font_tooltip
theme.toolTip.rectColor = gui.Color(0.1, 0.1, 0.2, 0.85)
theme.toolTip.borderColor = gui.Color(0.8, 0.8, 0.6, 1)
theme.toolTip.borderSize = gui.Point(1, 1)
theme.toolTip.blankSpaceSize = gui.Point(4, 2)
theme.toolTip.alphaBlend = true
local font = gui.TTFontDesc()
font.logical_height = 14
font.face_name = "DejaVu Sans"
theme:addTTFont(gui.FontIds.font_tooltip, font)
-- The captions of the button and the build menu.
local captions = gui.TTFontDesc()
captions.logical_height = 12
captions.weight = 700
captions.face_name = "DejaVu Sans"
theme:addTTFont(gui.FontIds.font_menu, captions)

local button = ui.Button(gui.Image(gui.Rect(0, 0, 64, 32), "button.dds"),
                         gui.Image(gui.Rect(0, 0, 64, 32), "button_over.dds"),
                         gui.Image(gui.Rect(0, 0, 64, 32), "button_pressed.dds"), gui.Rect(520, 20, 100, 40))
button.text = lng_res("hud_build")
button.font = gui.FontIds.font_menu
button.textColor = gui.Color(1, 1, 0.85, 1)

hud = {
    render = render,
    theme = theme,
    button = button,
    tooltip = "Builds a watchtower",
}

-- The build menu: a strip of three cells paged by two arrows, each with its
-- look under the pointer and while pressed; the chosen entry is framed.
local menu = ui.SelectionScrollWindowParams()
menu.rect = gui.Rect(20, 400, 300, 60)
menu.rowCount = 1
menu.colCount = 3
for _, arrow in ipairs({ { menu.leftBtn, 20, "left" }, { menu.rightBtn, 290, "right" } }) do
    local btn, x, side = arrow[1], arrow[2], arrow[3]
    btn.rect = gui.Rect(x, 410, 20, 40)
    btn.images.still = gui.Image(gui.Rect(0, 0, 16, 32), "arrow_" .. side .. ".dds")
    btn.images.over = gui.Image(gui.Rect(0, 0, 16, 32), "arrow_" .. side .. "_over.dds")
    btn.images.pressed = gui.Image(gui.Rect(0, 0, 16, 32), "arrow_" .. side .. "_pressed.dds")
end
menu.selectionMarker.rect = gui.Rect(0, 0, 70, 40)
menu.selectionMarker.images.still = gui.Image(gui.Rect(0, 0, 64, 32), "marker.dds")
menu.posArray = { gui.Rect(50, 410, 70, 40), gui.Rect(130, 410, 70, 40), gui.Rect(210, 410, 70, 40) }
hud.menu = menu
-- The entries' captions, in menu order, from the language texts.
hud.menuEntries = { lng_res("menu_farm"), lng_res("menu_mill"), lng_res("menu_tower"), lng_res("menu_wall"),
                    lng_res("menu_gate") }
return hud
)lua";

// The build menu holds the buildings of one race.
int const kMaxMenuEntries = 64;

void callback(std::string const & what) { con::getChannel("info") << "hud: " << what << con::endl; }

// Script texts are UTF-8.
std::wstring wide(std::string const & text) {
    std::wstring out;
    char const * pos = text.data();
    char const * const end = pos + text.size();
    while (pos < end) {
        std::uint32_t code = 0;
        if (utf8::decode(pos, end, code) != utf8::DecodeResult::Ok) {
            code = 0xFFFD;
            ++pos;
        }
        out += static_cast<wchar_t>(code);
    }
    return out;
}

// A caption centred on its window, in a TrueType font of the theme: a child
// of the window, so it moves and shows with it.
std::unique_ptr<gui::TTStaticText> makeCaption(gui::Window & owner, gui::DataContext & dc, std::wstring const & text,
                                               int font, gui::Color const & colour) {
    auto caption = std::make_unique<gui::TTStaticText>(&owner, gui::Rect(0, 0, owner.rect().w, owner.rect().h), dc);
    caption->setFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    caption->setText(gui::TTFont::fontTag(font) + gui::TTFont::colorTag(colour) + text);
    return caption;
}

// Texels of an arrow pointing left or right in a 16x32 texture, clear
// around it.
std::function<D3DCOLOR(UINT, UINT)> arrow(bool right, D3DCOLOR colour) {
    return [right, colour](UINT x, UINT y) -> D3DCOLOR {
        double const along = right ? x + 0.5 : 16 - (x + 0.5);  // from the base to the tip
        bool const inside = along >= 2 && std::abs(y + 0.5 - 16) <= 14 - along;
        return inside ? colour : 0;
    };
}

}  // namespace

// A button of the game's own, looking as its HUD record says: it takes the
// mouse while pressed and fires when released over it.
class SampleButton : public gui::Window {
public:
    SampleButton(gui::DataContext & dc, ui::UIButton const & record, std::wstring const & tip)
        : gui::Window(&dc, true), mDc(dc), mRecord(record), mTip(tip), mTooltip(dc.tooltip().acquire(8)) {
        setGlobalRect(record.rect);
        if (!record.text.empty()) mCaption = makeCaption(*this, dc, record.text, record.font, record.textColor);
    }

    int fired() const { return mFired; }

    // A new theme dropped the tooltip with the fonts it was sized for: the
    // mouse still over the button gets it again, shown at once when it was.
    void themeChanged(bool tooltipWasShown) {
        if (mOver) showTooltip(tooltipWasShown);
    }

    void draw(gui::RenderContext & rc) override {
        gui::ImageDesc const * look = &mRecord.background;
        if (mPressed && !mRecord.modifier->pressed.texture.empty()) look = &mRecord.modifier->pressed;
        else if (mOver && !mRecord.modifier->over.texture.empty()) look = &mRecord.modifier->over;
        rc.drawImageRect(rect(), gui::Color(1, 1, 1, 1), gui::Image::fromDesc(*look, rc), true);
        gui::Window::draw(rc);  // the caption
    }

    bool onEvent(gui::Event & event) override {
        if (event.type == gui::Event::hover_change) {
            mOver = event.entered;
            fire(mOver ? "mouse over the button" : "mouse left the button");
            if (mOver)
                showTooltip(false);
            else
                mTooltip.reset();
            return true;
        }
        if (event.type == gui::Event::mouse_sample) {
            bool const down = (event.buttons & 1) != 0;
            // Samples travel down the whole tree: a press counts over the button only.
            if (!mPressed && !mouseHits(event.point)) return false;
            if (down && !mPressed) {
                mPressed = true;
                fire("button pressed");
            } else if (!down && mPressed) {
                mPressed = false;
                if (mouseHits(event.point)) fire("button clicked");
            }
            event.target = mPressed ? this : nullptr;
            return true;
        }
        return gui::Window::onEvent(event);
    }

private:
    void fire(char const * what) {
        ++mFired;
        callback(what);
    }

    // Below the button, clear of its caption (the slot places tooltips as
    // the proxy last acquired asks, and the menu's buttons ask for above);
    // unless shown now, after the theme's delay.
    void showTooltip(bool now) {
        mTooltip = mDc.tooltip().acquire(8);
        mDc.tooltip().setSnapPoint(gui::Point(rect().x + rect().w / 2, rect().y + rect().h));
        auto tip = std::make_unique<gui::ToolTip>(nullptr, gui::Rect(), mDc, *mDc.getTheme()->toolTip, now);
        tip->setText(mTip);
        mTooltip.reset(std::move(tip));
    }

    gui::DataContext & mDc;
    ui::UIButton mRecord;
    std::wstring mTip;
    gui::ToolTipProxy mTooltip;
    std::unique_ptr<gui::TTStaticText> mCaption;
    bool mOver = false;
    bool mPressed = false;
    int mFired = 0;
};

// An entry of the build menu: a button with its caption.
class SampleEntry : public gui::Button {
public:
    SampleEntry(gui::Window * parent, gui::DataContext & dc, gui::Image const & look, std::wstring const & caption)
        : gui::Button(parent, gui::Rect(0, 0, 70, 40), dc, look, look, look, false, false),
          mCaption(makeCaption(*this, dc, caption, gui::DataContext::font_menu, gui::Color(1, 1, 1, 1))) {}

private:
    std::unique_ptr<gui::TTStaticText> mCaption;
};

// The build menu: reports each page step and each entry chosen.
class SampleMenu : public gui::SelectionScrollWindow {
public:
    SampleMenu(gui::DataContext & dc, gui::SSelectionScrollWindowParams & params,
               std::vector<std::wstring> const & captions)
        : gui::SelectionScrollWindow(&dc, &dc, params, true) {
        gui::Image const look = gui::Image::fromDesc(gui::ImageDesc(gui::Rect(0, 0, 64, 32), "button.dds"),
                                                     dc.getRenderContext());
        for (std::wstring const & caption : captions) addElement(new SampleEntry(this, dc, look, caption));
    }

    int fired() const { return mFired; }

    // The page and the chosen entry as the player left them, without
    // reporting them again.
    void restore(SampleHud::Choice const & choice) {
        while (firstOnPage() < choice.firstOnPage && firstOnPage() + pageSize() < elementCount()) {
            int const before = firstOnPage();
            gui::SelectionScrollWindow::doScroll(false);
            if (firstOnPage() == before) break;   // a menu that does not scroll
        }
        gui::SelectionScrollWindow::selectByPos(0, choice.chosen);
    }

    void selectByPos(int buttons, int index) override {
        gui::SelectionScrollWindow::selectByPos(buttons, index);
        ++mFired;
        callback(("menu entry " + std::to_string(getSelected()) + " chosen").c_str());
    }

protected:
    // An arrow at either end of the menu pages nothing: nothing to report.
    void doScroll(bool back) override {
        int const before = firstOnPage();
        gui::SelectionScrollWindow::doScroll(back);
        if (firstOnPage() == before) return;
        ++mFired;
        callback(("menu scrolled to entry " + std::to_string(firstOnPage())).c_str());
    }

private:
    int mFired = 0;
};

void SampleHud::registerRecords() { CLuaConfig::registerBindings(&ui::bindUIConfig); }

void SampleHud::writeData(IDirect3DDevice9 & device) {
    writeText("fx/line.fx", kInterfaceColourEffect);
    writeText("fx/color.fx", kInterfaceColourEffect);
    writeText("fx/image.fx", kInterfaceTextureEffect);
    writeText("fx/font.fx", kInterfaceTextureEffect);
    writeTexture(device, "tex/button.dds", 64, 32, 0xff406080);
    writeTexture(device, "tex/button_over.dds", 64, 32, 0xff6080a0);
    writeTexture(device, "tex/button_pressed.dds", 64, 32, 0xff203040);
    for (bool right : {false, true}) {
        std::string const side = right ? "right" : "left";
        writeTexture(device, "tex/arrow_" + side + ".dds", 16, 32, arrow(right, 0xffa0a0a0));
        writeTexture(device, "tex/arrow_" + side + "_over.dds", 16, 32, arrow(right, 0xfff0e080));
        writeTexture(device, "tex/arrow_" + side + "_pressed.dds", 16, 32, arrow(right, 0xff707070));
    }
    // The chosen entry's frame, clear inside so that its caption shows.
    writeTexture(device, "tex/marker.dds", 64, 32, [](UINT x, UINT y) -> D3DCOLOR {
        return x < 3 || x >= 61 || y < 3 || y >= 29 ? 0xfff0c040 : 0;
    });
    writeText("scripts/hud.lua", sample::scriptText("hud.lua", kHudScript).c_str());
}

SampleHud::SampleHud(IDirect3DDevice9 & device, CLostResetContext & context, Choice const & choice) {
    CLuaConfig * lua = CLuaConfig::createInstance();
    lua->exec("!scripts/hud.lua");
    luabind::object hud = lua->pop();
    // What the engine does not read is the game's own to check: what the
    // script left out or got wrong is said, with the script's name, before
    // anything is built.
    using lua_record::as;
    using lua_record::field;
    lua_record::requireTable(hud, "the script's result");
    std::string const tip = as<std::string>(field(hud, "tooltip"), "field `tooltip'", "a string");
    ui::UIButton const button = as<ui::UIButton>(field(hud, "button"), "field `button'", "a ui.Button");
    auto * const menu =
        as<gui::SSelectionScrollWindowParams *>(field(hud, "menu"), "field `menu'", "a ui.SelectionScrollWindowParams");
    luabind::object const entries = field(hud, "menuEntries");
    lua_record::requireTable(entries, "field `menuEntries'");
    std::vector<std::wstring> captions;
    for (int i = 1; luabind::type(luabind::rawget(entries, i)) != LUA_TNIL; ++i) {
        if (i > kMaxMenuEntries)
            lua_record::fail("field `menuEntries' has more than " + std::to_string(kMaxMenuEntries) + " captions");
        luabind::object const entry = luabind::rawget(entries, i);
        if (auto const text = luabind::object_cast_nothrow<std::string>(entry))
            captions.push_back(wide(*text));
        else
            captions.push_back(as<std::wstring>(entry, "entry " + std::to_string(i) + " of field `menuEntries'",
                                                "a text"));
    }
    if (captions.empty()) lua_record::fail("field `menuEntries' has no captions");

    mRender = gui::RenderContext::createFromLua(hud, device);
    mRender->init();
    mData = std::make_unique<gui::DataContext>(mRender->getParams().viewport, *mRender);
    mData->loadFromLua(hud, *mRender);
    mFontsFor = mRender->physicalViewport();
    mCaptionFont = button.font;
    mLostReset = std::make_unique<gui::GuiLostReset>(context, *mData);
    mButton = std::make_unique<SampleButton>(*mData, button, wide(tip));
    mMenu = std::make_unique<SampleMenu>(*mData, *menu, captions);
    mMenu->restore(choice);
}

SampleHud::~SampleHud() {
    mMenu.reset();
    mButton.reset();
    mLostReset.reset();
    mData.reset();
    mRender.reset();
}

void SampleHud::mouse(int x, int y, int buttons) {
    // The interface is laid out on 640x480 whatever the back buffer's size.
    gui::Rect const & physical = mRender->physicalViewport();
    gui::Point const logical(physical.w > 0 ? x * 640 / physical.w : x, physical.h > 0 ? y * 480 / physical.h : y);
    mData->processMouse(logical, buttons);
}

void SampleHud::resetDevice() {
    // The theme's fonts are sized for the back buffer the theme was
    // installed on: a back buffer of another size gets them again, sized as
    // they would be had the HUD started on it.
    gui::Rect const & physical = mRender->physicalViewport();
    if (physical.w == mFontsFor.w && physical.h == mFontsFor.h) return;
    mFontsFor = physical;
    gui::ToolTip * const shown = mData->tooltip().get();
    bool const tooltipShown = shown && shown->visible();
    mData->setTheme(mData->getTheme());
    mButton->themeChanged(tooltipShown);
}

void SampleHud::update(int milliseconds) {
    gui::ToolTip * const shownBefore = mData->tooltip().get();
    bool const visibleBefore = shownBefore && shownBefore->visible();
    mData->update(milliseconds);
    gui::ToolTip * const shown = mData->tooltip().get();
    if (shown && shown->visible() && !visibleBefore) {
        ++mTooltipsShown;
        callback("tooltip shown");
    }
}

void SampleHud::render() {
    mData->draw();
    mRender->flush();
}

int SampleHud::callbacks() const { return mButton->fired() + mMenu->fired() + mTooltipsShown; }

int SampleHud::captionHeight() const {
    gui::TTFont const * const font = mData->getTTFont(mCaptionFont);
    return font ? std::abs(font->getHeight()) : 0;
}

SampleHud::Choice SampleHud::choice() const { return {mMenu->firstOnPage(), mMenu->getSelected()}; }
