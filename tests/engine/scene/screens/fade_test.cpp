// Fades: the fader's timing and the fade screen's quad and colour.
#include "screen_fixture.h"

#include "engine/scene/Fader.h"
#include "engine/scene/FadeScreen.h"

#include <gtest/gtest.h>

namespace {

using screentest::ScreenTest;
namespace t = platform::testing::d3d9;

// Only the time in seconds changes between calls; the other CFrameTime arguments stay fixed.
CFrameTime at(float seconds) {
    return CFrameTime(seconds, 0.02f, 0, 1.0f);
}

// At speed 2 the fader covers the whole 0..1 range in 0.5 s, so 0.25 s gives 0.5. Rising stops at
// 1 and falling at 0, both marked finished. A negative elapsed time leaves a falling fader at 1,
// unfinished.
TEST(Fader, RisesAndFallsAtItsSpeed) {
    struct Case {
        CFader::Direction direction;
        float after;
        float amount;
        bool finished;
    } const cases[] = {
        {CFader::Rising, 0.0f, 0.0f, false},  {CFader::Rising, 0.25f, 0.5f, false},
        {CFader::Rising, 0.5f, 1.0f, true},   {CFader::Rising, 3.0f, 1.0f, true},
        {CFader::Falling, 0.0f, 1.0f, false}, {CFader::Falling, 0.25f, 0.5f, false},
        {CFader::Falling, 0.5f, 0.0f, true},  {CFader::Falling, -1.0f, 1.0f, false},
    };
    for (Case const & c : cases) {
        CFader fader(2.0f, c.direction);
        fader.start(c.direction, at(10.0f));
        fader.update(at(10.0f + c.after));
        EXPECT_FLOAT_EQ(fader.getAmount(), c.amount) << c.direction << " after " << c.after;
        EXPECT_EQ(fader.finished(), c.finished) << c.direction << " after " << c.after;
    }
}

// A fader starts at the end it moves away from. Started with Falling, the rising fader still
// climbs 0.25 in 0.25 s at speed 1.
TEST(Fader, StartsFromItsOwnEndAndKeepsItsDirection) {
    CFader rising(1.0f, CFader::Rising);
    EXPECT_EQ(rising.getAmount(), 0.0f);
    EXPECT_FALSE(rising.finished());
    CFader falling(1.0f, CFader::Falling);
    EXPECT_EQ(falling.getAmount(), 1.0f);

    // The direction given to start is not applied.
    rising.start(CFader::Falling, at(5.0f));
    rising.update(at(5.25f));
    EXPECT_FLOAT_EQ(rising.getAmount(), 0.25f);
}

class FadeScreenTest : public ScreenTest {};

// The fill keeps the colour's RGB, and its alpha is 0.8 times the amount clamped into [0, 1]. So
// 0.5 gives 0.4, 4 gives 0.8 and -1 gives 0. The identity matrix means the quad is already in clip
// space.
TEST_F(FadeScreenTest, DrawsTheColourWithItsAlphaTimesTheAmount) {
    CFadeScreen fade(*context, D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f));
    ID3DXEffect * effect = getEffect("screen.fx");
    struct Case {
        float amount;
        float alpha;
    } const cases[] = {{0.0f, 0.0f}, {0.5f, 0.4f}, {1.0f, 0.8f}, {4.0f, 0.8f}, {-1.0f, 0.0f}};
    for (Case const & c : cases) {
        t::clearFrameLog();
        fade.setAmount(c.amount);
        {
            screentest::Scene scene(device);
            // The effect's pass would set the layout.
            device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
            fade.render(*effect);
        }
        auto const drawn = draws();
        ASSERT_EQ(drawn.size(), 1u);
        t::DrawData const & draw = *drawn[0];
        D3DXVECTOR4 const fill = parameter<D3DXVECTOR4>(draw, "fill_color");
        EXPECT_FLOAT_EQ(fill.x, 0.2f);
        EXPECT_FLOAT_EQ(fill.z, 0.6f);
        EXPECT_FLOAT_EQ(fill.w, c.alpha) << c.amount;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        EXPECT_EQ(parameter<D3DXMATRIX>(draw, "mWorldViewProj"), identity);
    }
    // After the loop the log holds only the last case's draw. Its stream has 20-byte vertices: XYZ
    // plus one texture coordinate.
    t::DrawData const & draw = *draws()[0];
    EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draw.primitiveCount, 2u);
    ASSERT_EQ(draw.stream(0)->stride, 20u);
    // Each row is x, y, z, u, v, and floatAt takes a byte offset, so column k is read at 4*k. The
    // top-left corner (-1, 1) samples the texture at (0, 0).
    float const corners[4][5] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(draw.stream(0)->floatAt(n, 4 * k), corners[n][k]);
}

}  // namespace
