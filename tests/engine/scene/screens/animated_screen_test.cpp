// The loading screen: its quads, their matrices and texture rectangles, the
// progress bar and the frame animation, atlases, and what it leaves behind.
#include "screen_fixture.h"

#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/scene/AnimatedScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using screentest::ScreenTest;
using screentest::QuadVertex;
namespace t = platform::testing::d3d9;

// Expected clip-space corners are shifted by -1/W in x and +1/H in y, which is half a pixel
// because clip space spans 2 units across W pixels. For example, on a 320-wide viewport that is
// 1/320 = 0.003125.
float const W = 320.0f, H = 240.0f;  // the fixture's viewport

// Each test changes `params` before it builds a screen. The screen is handed its Params when it is
// constructed.
class AnimatedScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Every name a test uses as a background, foreground or frame must exist as a texture file
        // before the cache is asked for it.
        for (char const * name : {"back.dds", "front.dds", "bar.dds", "bar_full.dds", "f0.dds", "f1.dds", "f2.dds",
                                  "f3.dds"})
            writeTexture(std::string("tex/") + name, 8, 8);
        params.background = "back.dds";
        params.foreground = "front.dds";
        params.effect = "screen.fx";
        // Position and size are fractions of the screen, with y measured downwards. So (0.25,
        // 0.75) puts the bar's left edge at clip x = 2*0.25-1 = -0.5 and its top at clip y =
        // 1-2*0.75 = -0.5, before the half-pixel shift.
        params.position = D3DXVECTOR2(0.25f, 0.75f);
        params.size = D3DXVECTOR2(0.5f, 0.125f);
    }

    CAnimatedScreen::Params params;
};

// Compares a 2D point against an expected pair within 1e-5 and labels any failure with `what`.
void expectNear(D3DXVECTOR2 const & got, float x, float y, char const * what) {
    EXPECT_NEAR(got.x, x, 1e-5f) << what;
    EXPECT_NEAR(got.y, y, 1e-5f) << what;
}

// Without frames the screen draws exactly two quads: the background without alpha blending, then
// the foreground with it. Each quad is a two-triangle fan of 24-byte vertices (three floats, a
// DWORD colour and two floats).
TEST_F(AnimatedScreenTest, BackgroundThenForegroundCoverTheScreenShiftedByHalfAPixel) {
    CAnimatedScreen screen(*context, params);
    {
        screentest::Scene scene(device);
        screen.render();
    }
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        t::DrawData const & draw = *drawn[k];
        EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLEFAN);
        EXPECT_EQ(draw.primitiveCount, 2u);
        EXPECT_EQ(draw.fvf, 0x142u);
        EXPECT_EQ(draw.stream(0)->stride, 24u);
        EXPECT_EQ(screentest::ScreenTest::parameter<BOOL>(draw, "alpha_blend"), k == 1 ? TRUE : FALSE);
        EXPECT_EQ(parameter<IDirect3DTexture9 *>(draw, "tTex0"), texture(k ? "front.dds" : "back.dds"));
        // The unit-square corner (0,0) lands at (-1 - 1/320, -1 + 1/240), roughly (-1.003125,
        // -0.995833).
        expectNear(placed(draw, 0, 0), -1 - 1 / W, -1 + 1 / H, "bottom left");
        expectNear(placed(draw, 1, 1), 1 - 1 / W, 1 + 1 / H, "top right");
        // Corners in fan order with the texture's top at the top of the screen.
        float const corners[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}};
        // In each row of corners the columns are x, y, u, v. The vertex at y = 1 has v = 0 because
        // clip-space y points up.
        for (int n = 0; n < 4; ++n) {
            QuadVertex const v = vertex(draw, n);
            EXPECT_EQ(v.x, corners[n][0]);
            EXPECT_EQ(v.y, corners[n][1]);
            // Every vertex sits at depth 0.5 in opaque white. The texture alone gives the colour.
            EXPECT_EQ(v.z, 0.5f);
            EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
            EXPECT_EQ(v.u, corners[n][2]);
            EXPECT_EQ(v.v, corners[n][3]);
        }
    }
}

// The bar picks its first frame for any progress below 1, even 0.999, and its second frame only at
// exactly 1.
TEST_F(AnimatedScreenTest, ProgressBarGrowsFromTheLeftAndShowsItsSecondFrameWhenFull) {
    params.frames = {"bar.dds", "bar_full.dds"};
    CAnimatedScreen screen(*context, params);
    struct Case {
        float progress;
        char const * frame;
    } const cases[] = {{0.0f, "bar.dds"}, {0.5f, "bar.dds"}, {0.999f, "bar.dds"}, {1.0f, "bar_full.dds"}};
    for (Case const & c : cases) {
        t::clearFrameLog();
        screen.setProgress(c.progress);
        {
            screentest::Scene scene(device);
            screen.render();
        }
        auto const drawn = draws();
        ASSERT_EQ(drawn.size(), 3u);
        // The bar is the third draw, after the background and the foreground, and it is alpha
        // blended.
        t::DrawData const & bar = *drawn[2];
        EXPECT_EQ(parameter<BOOL>(bar, "alpha_blend"), TRUE);
        EXPECT_EQ(parameter<IDirect3DTexture9 *>(bar, "tTex0"), texture(c.frame)) << c.progress;
        // Left edge at x = 0.25, top at y = 0.75 (downwards), width 0.5 * progress.
        float const left = 2 * 0.25f - 1 - 1 / W, right = 2 * (0.25f + 0.5f * c.progress) - 1 - 1 / W;
        float const top = 1 - 2 * 0.75f + 1 / H, bottom = 1 - 2 * (0.75f + 0.125f) + 1 / H;
        // Unit-square (0,1) maps to the top left and (1,0) to the bottom right, so the square's y
        // runs opposite to the screen layout's y.
        expectNear(placed(bar, 0, 1), left, top, "top left");
        expectNear(placed(bar, 1, 0), right, bottom, "bottom right");
        // The right-hand vertices take u = progress. The texture is cropped in step with the width
        // rather than stretched over it.
        EXPECT_NEAR(vertex(bar, 2).u, c.progress, 1e-6f);
        EXPECT_NEAR(vertex(bar, 3).u, c.progress, 1e-6f);
        EXPECT_EQ(vertex(bar, 0).u, 0.0f);
    }

    // With one frame, a full bar is that frame at full width.
    params.frames = {"bar.dds"};
    // With only one frame, the full bar keeps that frame and reaches x = 2*0.75-1-1/320 =
    // 0.496875.
    CAnimatedScreen single(*context, params);
    t::clearFrameLog();
    single.setProgress(1.0f);
    {
        screentest::Scene scene(device);
        single.render();
    }
    ASSERT_EQ(draws().size(), 3u);
    EXPECT_EQ(parameter<IDirect3DTexture9 *>(*draws()[2], "tTex0"), texture("bar.dds"));
    EXPECT_NEAR(placed(*draws()[2], 1, 0).x, 2 * 0.75f - 1 - 1 / W, 1e-5f);
}

// With four frames each covers a quarter of the progress. The expected picks match progress*4
// rounded down (0.2499 → f0, 0.25 → f1, 0.74 → f2), and 1.0 stays on f3 instead of stepping past
// the last frame.
TEST_F(AnimatedScreenTest, AnimationPicksTheFrameOfTheProgress) {
    params.type = CAnimatedScreen::ANIMATION;
    params.frames = {"f0.dds", "f1.dds", "f2.dds", "f3.dds"};
    CAnimatedScreen screen(*context, params);
    struct Case {
        float progress;
        char const * frame;
    } const cases[] = {{0.0f, "f0.dds"},  {0.2499f, "f0.dds"}, {0.25f, "f1.dds"},
                       {0.74f, "f2.dds"}, {0.75f, "f3.dds"},   {1.0f, "f3.dds"}};
    for (Case const & c : cases) {
        t::clearFrameLog();
        screen.setProgress(c.progress);
        {
            screentest::Scene scene(device);
            screen.render();
        }
        ASSERT_EQ(draws().size(), 3u);
        t::DrawData const & frame = *draws()[2];
        EXPECT_EQ(parameter<IDirect3DTexture9 *>(frame, "tTex0"), texture(c.frame)) << c.progress;
        // An animation frame always spans the full rectangle with u up to 1, whatever the
        // progress.
        expectNear(placed(frame, 1, 0), 2 * 0.75f - 1 - 1 / W, 1 - 2 * 0.875f + 1 / H, "full width");
        EXPECT_EQ(vertex(frame, 2).u, 1.0f);
    }
}

// A type that is neither the bar nor the animation draws only the two backdrop quads, even with a
// frame. So does an animation with an empty frame list.
TEST_F(AnimatedScreenTest, OtherTypesAndScreensWithoutFramesDrawTwoQuads) {
    params.type = 7;
    params.frames = {"f0.dds"};
    CAnimatedScreen other(*context, params);
    {
        screentest::Scene scene(device);
        other.render();
    }
    EXPECT_EQ(draws().size(), 2u);

    t::clearFrameLog();
    params.type = CAnimatedScreen::ANIMATION;
    params.frames.clear();
    CAnimatedScreen empty(*context, params);
    {
        screentest::Scene scene(device);
        empty.render();
    }
    EXPECT_EQ(draws().size(), 2u);
}

// A new screen starts at progress 0, and setProgress clamps its argument into [0, 1].
TEST_F(AnimatedScreenTest, ProgressIsClamped) {
    CAnimatedScreen screen(*context, params);
    EXPECT_EQ(screen.getProgress(), 0.0f);
    screen.setProgress(1.7f);
    EXPECT_EQ(screen.getProgress(), 1.0f);
    screen.setProgress(-2.0f);
    EXPECT_EQ(screen.getProgress(), 0.0f);
}

// present runs a whole frame on its own: it clears, opens a scene, draws the three quads, ends the
// scene and presents. Its argument 3.0 is clamped to progress 1.
TEST_F(AnimatedScreenTest, PresentDrawsAWholeFrame) {
    params.frames = {"bar.dds"};
    CAnimatedScreen screen(*context, params);
    screen.present(3.0f);
    EXPECT_EQ(screen.getProgress(), 1.0f);
    // The frame has been presented, so its calls are read from lastFrame. The filter keeps only
    // these five ops so that state-setting calls don't disturb the expected sequence.
    t::Frame const & frame = t::lastFrame();
    std::vector<t::Op> calls;
    for (t::CallRecord const & call : frame.calls)
        if (call.op == t::Op::Clear || call.op == t::Op::BeginScene || call.op == t::Op::EndScene ||
            call.op == t::Op::DrawPrimitiveUP || call.op == t::Op::Present)
            calls.push_back(call.op);
    EXPECT_EQ(calls, (std::vector<t::Op>{t::Op::Clear, t::Op::BeginScene, t::Op::DrawPrimitiveUP,
                                         t::Op::DrawPrimitiveUP, t::Op::DrawPrimitiveUP, t::Op::EndScene,
                                         t::Op::Present}));
    // Clear's recorded arguments are count, flags, colour and stencil, in that order.
    t::CallRecord const & clear = *frame.find(t::Op::Clear).front();
    // Count, flags, colour and stencil; the depth among the values.
    EXPECT_EQ(clear.args[1], D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    EXPECT_EQ(static_cast<DWORD>(clear.args[2]), 0xFFFF8000u);
    EXPECT_EQ(clear.args[3], 0);
    EXPECT_EQ(clear.values.at(0), 1.0f);
}

// An atlas line gives an element name, a texture name, then left, top, width and height. So "bar
// loading 0.25 0.5 0.5 0.25" becomes u 0.25..0.75 and v 0.5..0.75.
TEST_F(AnimatedScreenTest, AtlasElementsGiveTextureAndRectangle) {
    writeTexture("tex/loading.dds", 64, 64);
    // The prefix is in force only while the screen is built. Resetting it afterwards shows the
    // atlas is read in the constructor.
    global::setGlobalResourcePrefix("data/");
    writeFile("data/ui/loading.atlas", "bar loading 0.25 0.5 0.5 0.25\nlogo loading 0 0 0.5 0.5\n");
    params.atlas_id = "ui/loading.atlas";
    params.background = "logo";
    params.foreground = "front.dds";  // no such element: the texture of that name
    params.frames = {"bar"};
    {
        CAnimatedScreen screen(*context, params);
        global::setGlobalResourcePrefix("");
        ASSERT_TRUE(screen.hasAtlas());
        CAnimatedScreen::TextureDesc const bar = screen.getTextureElement("bar");
        EXPECT_EQ(bar.texture, texture("loading.dds"));
        EXPECT_EQ(bar.leftU, 0.25f);
        EXPECT_EQ(bar.topV, 0.5f);
        EXPECT_EQ(bar.rightU, 0.75f);
        EXPECT_EQ(bar.bottomV, 0.75f);

        screen.setProgress(0.5f);
        {
            screentest::Scene scene(device);
            screen.render();
        }
        ASSERT_EQ(draws().size(), 3u);
        // The logo element's rectangle is 0 0 0.5 0.5, so its right-hand u is 0.5 rather than 1.
        EXPECT_EQ(vertex(*draws()[0], 2).u, 0.5f);  // logo's right edge
        EXPECT_EQ(parameter<IDirect3DTexture9 *>(*draws()[1], "tTex0"), texture("front.dds"));
        // Halfway along the bar's own rectangle.
        EXPECT_EQ(vertex(*draws()[2], 0).u, 0.25f);
        EXPECT_EQ(vertex(*draws()[2], 2).u, 0.5f);
        EXPECT_EQ(vertex(*draws()[2], 2).v, 0.75f);
    }
    // The pictures leave the texture cache with the screen.
    EXPECT_EQ(CTextureBundle::instance().findResource(CResourceId("loading.dds")), nullptr);
    EXPECT_EQ(CTextureBundle::instance().findResource(CResourceId("front.dds")), nullptr);
}

TEST_F(AnimatedScreenTest, WithoutItsAtlasNamesAreTextures) {
    params.atlas_id = "missing.atlas";
    CAnimatedScreen screen(*context, params);
    EXPECT_FALSE(screen.hasAtlas());
    CAnimatedScreen::TextureDesc const desc = screen.getTextureElement("back.dds");
    EXPECT_EQ(desc.texture, texture("back.dds"));
    EXPECT_EQ(desc.rightU, 1.0f);
    EXPECT_EQ(desc.bottomV, 1.0f);
}

TEST_F(AnimatedScreenTest, DestructionLetsTheEffectGoOfItsTextures) {
    ID3DXEffect * effect = getEffect("screen.fx");
    {
        CAnimatedScreen screen(*context, params);
        {
            screentest::Scene scene(device);
            screen.render();
        }
        IDirect3DBaseTexture9 * held = nullptr;
        // The effect's GetTexture adds a reference, so the test releases what it got back.
        effect->GetTexture("tTex0", &held);
        EXPECT_NE(held, nullptr);
        if (held) held->Release();
    }
    IDirect3DBaseTexture9 * held = nullptr;
    effect->GetTexture("tTex0", &held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(CTextureBundle::instance().findResource(CResourceId("back.dds")), nullptr);
    EXPECT_EQ(CTextureBundle::instance().findResource(CResourceId("front.dds")), nullptr);
    // The screen unregistered: a device reset reaches nobody.
    context->doLostDevice();
    context->doResetDevice();
}

// A script constructs the Params record with defaults of type 1, an empty atlas id and zero
// vectors, overrides every field, and appends frames in call order.
TEST(AnimatedScreenParams, ScriptsFillTheRecord) {
    TempDir dir;
    std::string const script = dir.write("screen.lua", R"lua(
local p = AnimatedScreenParams()
assert(p.type == 1 and p.atlas_id == "" and p.position.x == 0 and p.size.y == 0)
p.type = 0
p.atlas_id = "ui/loading.atlas"
p.background = "bg"
p.foreground = "fg"
p.effect = "screen.fx"
p.position = vec2(0.1, 0.8)
p.size = vec2(0.5, 0.05)
p:add_frame("a")
p:add_frame("b")
return p
)lua");
    CLuaConfig * lua = CLuaConfig::createInstance();
    lua->exec("!" + script);
    // The script's return value is left on the Lua stack; pop takes it and object_cast turns it
    // back into a C++ Params.
    CAnimatedScreen::Params const p = luabind::object_cast<CAnimatedScreen::Params>(lua->pop());
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.atlas_id, "ui/loading.atlas");
    EXPECT_EQ(p.background, "bg");
    EXPECT_EQ(p.foreground, "fg");
    EXPECT_EQ(p.effect, "screen.fx");
    EXPECT_FLOAT_EQ(p.position.y, 0.8f);
    EXPECT_FLOAT_EQ(p.size.x, 0.5f);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
