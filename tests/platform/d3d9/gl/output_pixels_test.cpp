// What a draw writes on the OpenGL backend: the depth, alpha, stencil and
// scissor tests, colour write masks, blending and culling, each checked
// against values the test computes.
#include "GlDeviceFixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iomanip>

namespace gltest {
namespace {

// One row of the depth-order test; the quads' colours and depths are fixed in the test body, so
// only the compare function, the draw order, the cleared depth and the colour expected at the
// centre vary.
struct DepthCase {
    D3DCMPFUNC func;
    // True draws the red quad at z 0.25 before the green one at z 0.75; false reverses the order,
    // so a function that lets the later draw win shows a different colour.
    bool nearDrawnFirst;
    D3DCOLOR expected;
    // Depth the buffer is cleared to, which is what the first quad is compared against.
    float clearZ;
};

class DepthOrder : public GlDeviceTest, public ::testing::WithParamInterface<DepthCase> {};

// The first quad is tested against clearZ and the second against whatever the first wrote. For
// example, LESS with clearZ 0.25 rejects red (0.25 < 0.25 fails) and green (0.75 < 0.25 fails), so
// the black clear colour stays.
TEST_P(DepthOrder, TheDepthFunctionDecidesWhichQuadShows) {
    DepthCase c = GetParam();
    clear(0xFF000000, c.clearZ);
    device->SetRenderState(D3DRS_ZFUNC, c.func);
    // Near: red at z 0.25; far: green at z 0.75.
    if (c.nearDrawnFirst) {
        quad(8, 8, 40, 40, 0xFFFF0000, 0.25f);
        quad(8, 8, 40, 40, 0xFF00FF00, 0.75f);
    } else {
        quad(8, 8, 40, 40, 0xFF00FF00, 0.75f);
        quad(8, 8, 40, 40, 0xFFFF0000, 0.25f);
    }
    EXPECT_EQ(pixel(20, 20), c.expected);
    // A point outside the quad must keep the clear colour in every case.
    EXPECT_EQ(pixel(50, 50), 0xFF000000u);
}

// GREATER with clearZ 0.0 shows green in both orders: drawn first, green passes 0.75 > 0 and then
// red fails 0.25 > 0.75; drawn second, green passes 0.75 > 0.25. ALWAYS shows whichever quad comes
// last, and NEVER keeps black.
INSTANTIATE_TEST_SUITE_P(Functions, DepthOrder,
                         ::testing::Values(DepthCase{D3DCMP_LESSEQUAL, true, 0xFFFF0000, 1.0f},
                                           DepthCase{D3DCMP_LESSEQUAL, false, 0xFFFF0000, 1.0f},
                                           DepthCase{D3DCMP_GREATER, false, 0xFF00FF00, 0.0f},
                                           DepthCase{D3DCMP_GREATER, true, 0xFF00FF00, 0.0f},
                                           DepthCase{D3DCMP_LESS, true, 0xFF000000, 0.25f},
                                           DepthCase{D3DCMP_ALWAYS, true, 0xFF00FF00, 1.0f},
                                           DepthCase{D3DCMP_NEVER, true, 0xFF000000, 1.0f}));

// Binds a D16 surface, a depth format without stencil bits, and expects depth testing to work with
// it. The red quad at 0.25 writes first, so green at 0.75 fails D3D9's default LESSEQUAL.
TEST_F(GlDeviceTest, ADepthOnlyBufferTestsDepthToo) {
    IDirect3DSurface9 * depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    quad(8, 8, 40, 40, 0xFFFF0000, 0.25f);
    quad(8, 8, 40, 40, 0xFF00FF00, 0.75f);
    EXPECT_EQ(pixel(20, 20), 0xFFFF0000u);
    // Unbinds the surface before the test drops its own reference to it.
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

struct AlphaTestCase {
    D3DCMPFUNC func;
    // Value the quad's alpha is compared with under func.
    DWORD ref;
    BYTE alpha;
    // Whether the pixel should take the quad's colour or keep the black clear colour.
    bool drawn;
};

class AlphaTest : public GlDeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

// Pixels failing the comparison are discarded, so they keep the clear colour. With no blending, a
// passing pixel keeps the quad's own alpha, which is why the expected colour carries c.alpha.
TEST_P(AlphaTest, KeepsOnlyPixelsWhoseAlphaPasses) {
    AlphaTestCase c = GetParam();
    clear(0xFF000000);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    device->SetRenderState(D3DRS_ALPHAREF, c.ref);
    quad(0, 0, 16, 16, D3DCOLOR_ARGB(c.alpha, 0, 0, 255));
    EXPECT_EQ(pixel(4, 4), c.drawn ? D3DCOLOR_ARGB(c.alpha, 0, 0, 255) : 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Functions, AlphaTest,
                         ::testing::Values(AlphaTestCase{D3DCMP_GREATER, 0x80, 0x80, false},
                                           AlphaTestCase{D3DCMP_GREATER, 0x80, 0x81, true},
                                           AlphaTestCase{D3DCMP_GREATEREQUAL, 0x80, 0x80, true},
                                           AlphaTestCase{D3DCMP_LESS, 0x80, 0x7F, true},
                                           AlphaTestCase{D3DCMP_LESS, 0x80, 0x80, false},
                                           AlphaTestCase{D3DCMP_EQUAL, 0x42, 0x42, true},
                                           AlphaTestCase{D3DCMP_NOTEQUAL, 0x42, 0x42, false},
                                           AlphaTestCase{D3DCMP_NEVER, 0x00, 0xFF, false}));

struct BlendCase {
    D3DBLEND src, dst;
    D3DBLENDOP op;
};

// Factor of a colour channel (0..1) as Direct3D defines it.
double factor(D3DBLEND blend, double s, double sa, double d, double da, double k) {
    switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 1;
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return 1 - s;
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 1 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 1 - da;
    case D3DBLEND_DESTCOLOR: return d;
    case D3DBLEND_INVDESTCOLOR: return 1 - d;
    // With this test's colours, sa = 0x60/255 ≈ 0.376 and 1 - da = 1 - 0x80/255 ≈ 0.498, so the
    // factor is 0.376.
    case D3DBLEND_SRCALPHASAT: return std::min(sa, 1 - da);
    case D3DBLEND_BLENDFACTOR: return k;
    case D3DBLEND_INVBLENDFACTOR: return 1 - k;
    default: return 1;
    }
}

class Blending : public GlDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

// Draws one blended quad and rebuilds the expected colour channel by channel from the same three
// colours.
TEST_P(Blending, CombinesSourceAndTargetAsTheFactorsSay) {
    BlendCase c = GetParam();
    // Target alpha is 0x80 rather than 0xFF so that DESTALPHA and INVDESTALPHA give factors other
    // than one and zero.
    D3DCOLOR destination = 0x80306090, source = 0x60C04020, blendFactor = 0x40808080;
    clear(destination);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, c.src);
    device->SetRenderState(D3DRS_DESTBLEND, c.dst);
    device->SetRenderState(D3DRS_BLENDOP, c.op);
    device->SetRenderState(D3DRS_BLENDFACTOR, blendFactor);
    quad(0, 0, 16, 16, source);
    DWORD got = pixel(8, 8);
    DWORD want = 0;
    double sa = channel(source, 24) / 255.0, da = channel(destination, 24) / 255.0;
    // Shifts 0, 8, 16 and 24 select blue, green, red and alpha of an ARGB D3DCOLOR.
    for (int shift : {0, 8, 16, 24}) {
        double s = channel(source, shift) / 255.0, d = channel(destination, shift) / 255.0;
        double k = channel(blendFactor, shift) / 255.0;
        D3DBLEND srcBlend = c.src, dstBlend = c.dst;
        // Alpha takes the alpha of colour factors; SRCALPHASAT is one for alpha.
        double fs = shift == 24 && srcBlend == D3DBLEND_SRCALPHASAT ? 1 : factor(srcBlend, shift == 24 ? sa : s, sa, shift == 24 ? da : d, da, k);
        double fd = factor(dstBlend, shift == 24 ? sa : s, sa, shift == 24 ? da : d, da, k);
        double r;
        switch (c.op) {
        case D3DBLENDOP_SUBTRACT: r = s * fs - d * fd; break;
        case D3DBLENDOP_REVSUBTRACT: r = d * fd - s * fs; break;
        // MIN and MAX ignore both factors.
        case D3DBLENDOP_MIN: r = std::min(s, d); break;
        case D3DBLENDOP_MAX: r = std::max(s, d); break;
        default: r = s * fs + d * fd; break;
        }
        // SUBTRACT can go below zero: with ONE, ONE on blue, 0x20/255 - 0x90/255 is negative and
        // clamps to 0.
        r = std::clamp(r, 0.0, 1.0);
        // Rounds to the nearest byte and places it back at the channel's shift.
        want |= static_cast<DWORD>(std::lround(r * 255.0)) << shift;
    }
    // The comparison is given a tolerance of 1 to absorb rounding differences between this
    // calculation and the drawn result.
    EXPECT_TRUE(near(got, want, 1)) << std::hex << "drawn " << got << ", computed " << want;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Blending,
    ::testing::Values(BlendCase{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX}));

// Two passes: the first writes stencil 1 with colour writes off; the second draws green only where
// the stencil equals 1, starting from a stencil cleared to 0.
TEST_F(GlDeviceTest, StencilKeepsDrawingInsideWhatWasMarked) {
    clear(0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    quad(0, 0, 32, kSize, 0xFFFFFFFF);   // marks the left half
    // 0xF turns all four channels back on.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    quad(0, 0, kSize, kSize, 0xFF00FF00);
    EXPECT_EQ(pixel(10, 10), 0xFF00FF00u);
    // (31, 63) is the last column inside the marked half and (32, 0) the first outside it.
    EXPECT_EQ(pixel(31, 63), 0xFF00FF00u);
    EXPECT_EQ(pixel(32, 0), 0xFF000000u);
    EXPECT_EQ(pixel(50, 30), 0xFF000000u);
}

// Each case steps the stencil twice from start: INCR from 254 goes to 255 then wraps to 0, while
// INCRSAT stops at 255; DECR from 1 goes to 0 then wraps to 255.
TEST_F(GlDeviceTest, StencilIncrementAndDecrementSaturateOrWrapAsTheOperationSays) {
    struct Case {
        D3DSTENCILOP op;
        DWORD start;
        DWORD after;   // the value after two draws
    } const cases[] = {
        {D3DSTENCILOP_INCRSAT, 254, 255}, {D3DSTENCILOP_DECRSAT, 1, 0},
        {D3DSTENCILOP_INCR, 254, 0},      {D3DSTENCILOP_DECR, 1, 255},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.op);
        // The clear resets the stencil to this case's start value; every render state is set again
        // because the previous case changed them.
        clear(0xFF000000, 1.0f, c.start);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILPASS, c.op);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        quad(0, 0, kSize, kSize, 0xFFFFFFFF);
        quad(0, 0, kSize, kSize, 0xFFFFFFFF);
        // Only where the stencil holds the expected value does green show.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        // Using the expected value as the reference makes green appear only where the stencil
        // reached it.
        device->SetRenderState(D3DRS_STENCILREF, c.after);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        quad(0, 0, kSize, kSize, 0xFF00FF00);
        EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);
        EXPECT_EQ(pixel(60, 40), 0xFF00FF00u);
    }
}

// The scissor keeps columns 10 to 29 and rows 20 to 24, right and bottom being exclusive. The mask
// keeps only red and alpha, so the white quad shows as 0xFFFF0000 inside.
TEST_F(GlDeviceTest, ScissorAndColourWriteMaskLimitWhatADrawWrites) {
    clear(0xFF000000);
    RECT scissor{10, 20, 30, 25};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    quad(0, 0, kSize, kSize, 0xFFFFFFFF);
    std::vector<DWORD> drawn = pixels();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
            // Stops at the first wrong pixel and reports its coordinates.
            ASSERT_EQ(drawn[y * kSize + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
}

// Scissor rectangles reaching the integer limits clip like any other.
TEST_F(GlDeviceTest, ScissorRectanglesAtTheIntegerLimitsClipToTheTarget) {
    struct Case {
        RECT scissor;
        RECT drawn;   // what shows of a quad over the whole target
    } const cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 64, 64}},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {0, 0, 0, 0}},
        {{INT_MIN, 40, 20, INT_MAX}, {0, 40, 20, 64}},
        {{50, INT_MIN, INT_MAX, 10}, {50, 0, 64, 10}},
        {{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
    };
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    for (auto const & c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scissor.left << "," << c.scissor.top << "," << c.scissor.right << ","
                                          << c.scissor.bottom);
        // Scissoring is off during the clear so the previous case's rectangle cannot limit it.
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        clear(0xFF000000);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        ASSERT_EQ(device->SetScissorRect(&c.scissor), D3D_OK);
        quad(0, 0, kSize, kSize, 0xFFFFFFFF);
        std::vector<DWORD> drawn = pixels();
        // Mismatches are counted instead of asserted, so each case reports once instead of
        // stopping at its first bad pixel.
        int wrong = 0;
        for (LONG y = 0; y < static_cast<LONG>(kSize); ++y)
            for (LONG x = 0; x < static_cast<LONG>(kSize); ++x) {
                bool inside = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                // The comparison adds 1 for each pixel whose colour differs from the expected one.
                wrong += drawn[static_cast<size_t>(y) * kSize + x] != (inside ? 0xFFFFFFFFu : 0xFF000000u);
            }
        EXPECT_EQ(wrong, 0);
    }
}

struct CullCase {
    D3DCULL mode;
    // True keeps the vertex order a, b, d; false swaps the last two.
    bool clockwise;
    bool drawn;
};

class Culling : public GlDeviceTest, public ::testing::WithParamInterface<CullCase> {};

// With y growing downward, a (0,0) to b (40,0) to d (0,40) turns clockwise. CCW culls
// counter-clockwise triangles, so the clockwise one draws, and CW culls the clockwise one.
TEST_P(Culling, FrontFacesAreClockwiseOnScreen) {
    CullCase c = GetParam();
    clear(0xFF000000);
    device->SetRenderState(D3DRS_CULLMODE, c.mode);
    ScreenVertex a{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, b{40, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        d{0, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    // Swapping b and d reverses the winding while covering the same pixels, so only culling can
    // change the result.
    ScreenVertex v[3] = {a, c.clockwise ? b : d, c.clockwise ? d : b};   // y down: a, b, d turns clockwise
    device->SetFVF(kScreenFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    // (5, 5) lies inside the triangle for either order.
    EXPECT_EQ(pixel(5, 5), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
}

// NONE draws either winding.
INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{D3DCULL_CCW, true, true}, CullCase{D3DCULL_CCW, false, false},
                                           CullCase{D3DCULL_CW, true, false}, CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_NONE, false, true}));

}  // namespace
}  // namespace gltest
