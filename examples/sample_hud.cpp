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
#include "engine/gui/widgets/ToolTip.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaRecord.h"

#include <d3dx9.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

// The interface designer's description: how it draws, its theme, and the
// HUD's button with its three looks.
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

hud = {
    render = render,
    theme = theme,
    button = ui.Button(gui.Image(gui.Rect(0, 0, 64, 32), "button.dds"),
                       gui.Image(gui.Rect(0, 0, 64, 32), "button_over.dds"),
                       gui.Image(gui.Rect(0, 0, 64, 32), "button_pressed.dds"), gui.Rect(520, 20, 100, 40)),
    tooltip = "Builds a watchtower",
}

-- The build menu: a strip of three cells paged by two arrows; the chosen
-- entry is marked.
local menu = ui.SelectionScrollWindowParams()
menu.rect = gui.Rect(20, 400, 300, 60)
menu.rowCount = 1
menu.colCount = 3
menu.leftBtn.rect = gui.Rect(20, 410, 20, 40)
menu.leftBtn.images.still = gui.Image(gui.Rect(0, 0, 16, 32), "arrow.dds")
menu.rightBtn.rect = gui.Rect(290, 410, 20, 40)
menu.rightBtn.images.still = gui.Image(gui.Rect(0, 0, 16, 32), "arrow.dds")
menu.selectionMarker.rect = gui.Rect(0, 0, 70, 40)
menu.selectionMarker.images.still = gui.Image(gui.Rect(0, 0, 64, 32), "button_over.dds")
menu.posArray = { gui.Rect(50, 410, 70, 40), gui.Rect(130, 410, 70, 40), gui.Rect(210, 410, 70, 40) }
hud.menu = menu
hud.menuEntries = 5
return hud
)lua";

// The build menu holds the buildings of one race.
int const kMaxMenuEntries = 64;

void callback(std::string const & what) { con::getChannel("info") << "hud: " << what << con::endl; }

}  // namespace

// A button of the game's own, looking as its HUD record says: it takes the
// mouse while pressed and fires when released over it.
class SampleButton : public gui::Window {
public:
    SampleButton(gui::DataContext & dc, ui::UIButton const & record, std::wstring const & tip)
        : gui::Window(&dc, true), mDc(dc), mRecord(record), mTip(tip), mTooltip(dc.tooltip().acquire(8)) {
        setGlobalRect(record.rect);
    }

    int fired() const { return mFired; }

    void draw(gui::RenderContext & rc) override {
        gui::ImageDesc const * look = &mRecord.background;
        if (mPressed && !mRecord.modifier->pressed.texture.empty()) look = &mRecord.modifier->pressed;
        else if (mOver && !mRecord.modifier->over.texture.empty()) look = &mRecord.modifier->over;
        rc.drawImageRect(rect(), gui::Color(1, 1, 1, 1), gui::Image::fromDesc(*look, rc), true);
    }

    bool onEvent(gui::Event & event) override {
        if (event.type == gui::Event::hover_change) {
            mOver = event.entered;
            fire(mOver ? "mouse over the button" : "mouse left the button");
            if (mOver) {
                // Shown after the theme's delay, below the button.
                mDc.tooltip().setSnapPoint(gui::Point(rect().x + rect().w / 2, rect().y + rect().h));
                auto tip = std::make_unique<gui::ToolTip>(nullptr, gui::Rect(), mDc, *mDc.getTheme()->toolTip, false);
                tip->setText(mTip);
                mTooltip.reset(std::move(tip));
            } else {
                mTooltip.reset();
            }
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

    gui::DataContext & mDc;
    ui::UIButton mRecord;
    std::wstring mTip;
    gui::ToolTipProxy mTooltip;
    bool mOver = false;
    bool mPressed = false;
    int mFired = 0;
};

// The build menu: reports each page step and each entry chosen.
class SampleMenu : public gui::SelectionScrollWindow {
public:
    SampleMenu(gui::DataContext & dc, gui::SSelectionScrollWindowParams & params, int entries)
        : gui::SelectionScrollWindow(&dc, &dc, params, true) {
        gui::Image const look = gui::Image::fromDesc(gui::ImageDesc(gui::Rect(0, 0, 64, 32), "button.dds"),
                                                     dc.getRenderContext());
        for (int i = 0; i < entries; ++i)
            addElement(new gui::Button(this, gui::Rect(0, 0, 70, 40), dc, look, look, look, false, false));
    }

    int fired() const { return mFired; }

    void selectByPos(int buttons, int index) override {
        gui::SelectionScrollWindow::selectByPos(buttons, index);
        ++mFired;
        callback(("menu entry " + std::to_string(getSelected()) + " chosen").c_str());
    }

protected:
    void doScroll(bool back) override {
        gui::SelectionScrollWindow::doScroll(back);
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
    writeTexture(device, "tex/arrow.dds", 16, 32, 0xffa0a0a0);
    writeText("scripts/hud.lua", sample::scriptText("hud.lua", kHudScript).c_str());
}

SampleHud::SampleHud(IDirect3DDevice9 & device, CLostResetContext & context) {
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
    double const entries = as<double>(field(hud, "menuEntries"), "field `menuEntries'", "a number");
    if (!(entries >= 1 && entries <= kMaxMenuEntries) || entries != static_cast<int>(entries)) {
        char count[32];
        std::snprintf(count, sizeof count, "%.15g", entries);
        lua_record::fail(std::string("field `menuEntries' is ") + count + ", not a whole number from 1 to " +
                         std::to_string(kMaxMenuEntries));
    }

    mRender = gui::RenderContext::createFromLua(hud, device);
    mRender->init();
    mData = std::make_unique<gui::DataContext>(mRender->getParams().viewport, *mRender);
    mData->loadFromLua(hud, *mRender);
    mLostReset = std::make_unique<gui::GuiLostReset>(context, *mData);
    mButton = std::make_unique<SampleButton>(*mData, button, std::wstring(tip.begin(), tip.end()));
    mMenu = std::make_unique<SampleMenu>(*mData, *menu, static_cast<int>(entries));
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

void SampleHud::update(int milliseconds) {
    gui::ToolTip * const shownBefore = mData->tooltip().get();
    bool const visibleBefore = shownBefore && shownBefore->visible();
    mData->update(milliseconds);
    gui::ToolTip * const shown = mData->tooltip().get();
    if (shown && shown->visible() && !visibleBefore) callback("tooltip shown");
}

void SampleHud::render() {
    mData->draw();
    mRender->flush();
}

int SampleHud::callbacks() const { return mButton->fired() + mMenu->fired(); }
