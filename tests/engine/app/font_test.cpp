// The texture font: glyphs painted through GDI into an alpha texture, text
// drawn as quads into the device's frame log, extents, and device loss.
#include <gtest/gtest.h>

#include "engine/text/D3DFont.h"

#include <d3d9.h>
#include <windows.h>
#include "platform/testing.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace td = platform::testing::d3d9;
namespace tt = platform::testing::text;

// SetUp pins this file for the text platform. The tests then ask for the face by the name DejaVu
// Sans.
char const * const kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Seven 4-byte fields. The offsets used below are 0 for x, 4 for y, 8 for z, 12 for rhw, 16 for
// colour, 20 for u and 24 for v.
UINT const kScreenStride = 28;  // x, y, z, rhw, colour, u, v

// A 320x240 windowed back buffer. The centring test divides this size, and the lost-device test
// passes the same parameters to Reset.
D3DPRESENT_PARAMETERS windowedParameters() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    pp.Windowed = TRUE;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// SetUp resets and pins the text platform before resetting the device platform. It records the GDI
// object count before any font exists, then creates the device with a scene open. TearDown expects
// the device's last reference to be released and the GDI count to be back at that baseline, so a
// font must release everything it made.
class TextureFont : public ::testing::Test {
protected:
    void SetUp() override {
        tt::resetAll();
        tt::pinFontFile(kSansFile);
        td::resetAll();
        gdiObjectsBefore = tt::liveGdiObjectCount();
        createDevice();
    }
    void TearDown() override {
        if (device) {
            // Closes the scene that createDevice opened.
            device->EndScene();
            EXPECT_EQ(device->Release(), 0u) << "the font kept a device object";
        }
        if (d3d) d3d->Release();
        EXPECT_EQ(tt::liveGdiObjectCount(), gdiObjectsBefore) << "GDI objects left behind";
        td::resetAll();
        tt::resetAll();
    }

    // Also called a second time by the texture-size test, once that test has released and cleared
    // the first device and d3d.
    void createDevice() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = windowedParameters();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        // The game draws text inside its scene.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    // The draws of the current frame, in order.
    static std::vector<td::DrawData const *> draws() { return td::currentFrame().draws(); }

    // The quads of one draw: left, top, right, bottom of each, in pixels.
    struct Quad {
        float left, top, right, bottom;
        float u0, v0, u1, v1;
    };
    // Each quad is six vertices, or two triangles. The second vertex gives the top left position
    // and uv, and the third gives the bottom right. For example, twelve vertices give two quads. A
    // draw without stream 0 yields none.
    static std::vector<Quad> quadsOf(td::DrawData const & draw) {
        std::vector<Quad> quads;
        td::StreamData const * s = draw.stream(0);
        if (!s) return quads;
        for (UINT q = 0; q * 6 < draw.vertexCount; ++q) {
            INT const first = static_cast<INT>(draw.startVertex + q * 6);
            // The second vertex is the top left corner, the third the bottom right.
            quads.push_back({s->floatAt(first + 1, 0), s->floatAt(first + 1, 4), s->floatAt(first + 2, 0),
                             s->floatAt(first + 2, 4), s->floatAt(first + 1, 20), s->floatAt(first + 1, 24),
                             s->floatAt(first + 2, 20), s->floatAt(first + 2, 24)});
        }
        return quads;
    }

    IDirect3D9 * d3d = nullptr;
    // A member, so the log covers the whole test, SetUp and TearDown included.
    td::ScopedFrameLog frameLog;
    IDirect3DDevice9 * device = nullptr;
    // Baseline GDI object count compared in TearDown.
    size_t gdiObjectsBefore = 0;
};

// Sixteen-bit texels stored row after row with no pitch padding, so at indexes them as y * width +
// x.
struct Texels {
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<WORD> data;
    WORD at(UINT x, UINT y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// Reads level 0 of what is assumed to be a 2D texture. It copies Width WORDs per row while
// stepping by Pitch, since locked rows may be padded. If the lock fails it returns the size with
// empty data, which the caller's size ASSERT catches.
Texels readTexture(IDirect3DBaseTexture9 * base) {
    Texels texels;
    auto * texture = static_cast<IDirect3DTexture9 *>(base);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    texels.width = desc.Width;
    texels.height = desc.Height;
    texels.format = desc.Format;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return texels;
    for (UINT y = 0; y < desc.Height; ++y) {
        auto const * row = reinterpret_cast<WORD const *>(static_cast<BYTE const *>(locked.pBits) + y * locked.Pitch);
        texels.data.insert(texels.data.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
}

// The texture must be square, a power of two and at least 128 wide. For example, 256 & 255 is 0.
// Each texel that is not zero has all twelve colour bits set, which makes it white, and carries
// its coverage in the top four alpha bits. An alpha below 15 counts as a partial, anti-aliased
// texel.
TEST_F(TextureFont, GlyphsArePaintedAsAlphaIntoAFourBitTexture) {
    CD3DFont font("DejaVu Sans", 12);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    td::clearFrameLog();
    ASSERT_EQ(font.DrawText(10, 20, 0xFFFF0000, "W."), S_OK);
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_NE(drawn[0]->texture(0), nullptr);

    Texels texels = readTexture(drawn[0]->texture(0));
    EXPECT_EQ(texels.format, D3DFMT_A4R4G4B4);
    EXPECT_GE(texels.width, 128u);
    EXPECT_EQ(texels.width, texels.height);
    EXPECT_EQ(texels.width & (texels.width - 1), 0u);
    ASSERT_EQ(texels.data.size(), static_cast<size_t>(texels.width) * texels.height);
    size_t covered = 0, partial = 0;
    for (WORD texel : texels.data) {
        if (texel == 0) continue;
        ++covered;
        EXPECT_EQ(texel & 0x0FFF, 0x0FFF) << "glyph texels are white";
        if ((texel >> 12) < 0xF) ++partial;
    }
    EXPECT_GT(covered, 500u);
    EXPECT_GT(partial, 0u) << "anti-aliased edges";

    // Each quad's texture rectangle holds its glyph: the 'W' is mostly ink, the '.' far less.
    auto quads = quadsOf(*drawn[0]);
    ASSERT_EQ(quads.size(), 2u);
    // Turns the quad's uv rectangle into texel bounds by scaling and truncating, then counts
    // texels with non-zero alpha. For example, u0 of 0.25 in a 256-wide texture starts at x 64.
    auto inkIn = [&](Quad const & q) {
        size_t ink = 0;
        for (UINT y = static_cast<UINT>(q.v0 * texels.height); y < static_cast<UINT>(q.v1 * texels.height); ++y)
            for (UINT x = static_cast<UINT>(q.u0 * texels.width); x < static_cast<UINT>(q.u1 * texels.width); ++x)
                if (texels.at(x, y) >> 12) ++ink;
        return ink;
    };
    EXPECT_GT(inkIn(quads[0]), 3 * inkIn(quads[1]));
    EXPECT_GT(inkIn(quads[1]), 0u);

    // Drawing restores the state it found.
    DWORD alphaTest = TRUE;
    // The draw ran with alpha test on, ALPHAREF at 8 and Z off, yet the device reads alpha test
    // off afterwards.
    device->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    EXPECT_EQ(alphaTest, static_cast<DWORD>(FALSE));
    EXPECT_EQ(drawn[0]->renderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(drawn[0]->renderState(D3DRS_ALPHAREF), 0x08u);
    EXPECT_EQ(drawn[0]->renderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
    font.InvalidateDeviceObjects();
    font.DeleteDeviceObjects();
}

// In the first case only A, B and C get quads. Space takes no quad, and bytes above 126 or below
// 32 are skipped. Tab and carriage return are skipped likewise. Every vertex gets z 0.9, rhw 1 and
// the given colour. The first corner sits half a pixel up and left of x, y, so 10, 20 becomes 9.5,
// 19.5.
TEST_F(TextureFont, DrawTextMakesOneQuadPerPrintableCharacterAndSkipsTheRest) {
    CD3DFont font("DejaVu Sans", 10);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);

    struct Case {
        char const * text;
        UINT quads;
    };
    // Characters above 126 (Latin-1, UTF-8 bytes, DEL) and control
    // characters have no place in the texture.
    Case const cases[] = {
        {"A\xE9 B\x7F\x01" "C\xFF", 3}, {"\xC3\xA9\x80\x9F", 0}, {"   ", 0}, {"", 0}, {"a\tb\rc", 3},
    };
    for (Case const & c : cases) {
        td::clearFrameLog();
        ASSERT_EQ(font.DrawText(10, 20, 0xFF00FF00, c.text), S_OK) << c.text;
        auto drawn = draws();
        // Text without a printable character makes no draw call at all.
        if (c.quads == 0) {
            EXPECT_TRUE(drawn.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.text;
        EXPECT_EQ(drawn[0]->primitiveType, D3DPT_TRIANGLELIST);
        EXPECT_EQ(drawn[0]->primitiveCount, 2 * c.quads) << c.text;
        EXPECT_EQ(drawn[0]->fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
        td::StreamData const * s = drawn[0]->stream(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->stride, kScreenStride);
        EXPECT_FLOAT_EQ(s->floatAt(0, 8), 0.9f);
        EXPECT_FLOAT_EQ(s->floatAt(0, 12), 1.0f);
        EXPECT_EQ(s->dwordAt(0, 16), 0xFF00FF00u);
        auto quads = quadsOf(*drawn[0]);
        EXPECT_FLOAT_EQ(quads[0].left, 9.5f);
        EXPECT_FLOAT_EQ(quads[0].top, 19.5f);
        for (size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].left, quads[i - 1].left) << c.text;
    }

    // Lines start again at x, one line height further down.
    td::clearFrameLog();
    // The newline moves C back to A's left edge and down to A's bottom.
    ASSERT_EQ(font.DrawText(10, 20, 0xFFFFFFFF, "AB\nC"), S_OK);
    auto quads = quadsOf(*draws().at(0));
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[2].left, quads[0].left);
    EXPECT_NEAR(quads[2].top, quads[0].bottom, 0.01f);
    font.InvalidateDeviceObjects();
    font.DeleteDeviceObjects();
}

// 120 characters go out as 50, 50 and 20 quads, which at two triangles each gives 100, 100 and 40.
TEST_F(TextureFont, LongTextIsDrawnFiftyCharactersAtATime) {
    CD3DFont font("DejaVu Sans", 8);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    td::clearFrameLog();
    ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, std::string(120, 'x').c_str()), S_OK);
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0]->primitiveCount, 100u);
    EXPECT_EQ(drawn[1]->primitiveCount, 100u);
    EXPECT_EQ(drawn[2]->primitiveCount, 40u);
}

// Extents need only InitDeviceObjects. The width is the widest line and the height is the line
// count times one line, while skipped bytes add no width. A null text or a null size returns
// E_FAIL.
TEST_F(TextureFont, TextExtentGrowsWithTheWidestLineAndTheLineCount) {
    CD3DFont font("DejaVu Sans", 12);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    SIZE one{}, two{}, wide{}, lines{}, skipped{};
    ASSERT_EQ(font.GetTextExtent("A", &one), S_OK);
    ASSERT_EQ(font.GetTextExtent("AA", &two), S_OK);
    ASSERT_EQ(font.GetTextExtent("AAAA\nA", &wide), S_OK);
    ASSERT_EQ(font.GetTextExtent("A\nAA\nA", &lines), S_OK);
    ASSERT_EQ(font.GetTextExtent("A\xE9\x01" "A", &skipped), S_OK);
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(one.cy, 10);
    EXPECT_GT(two.cx, one.cx);
    EXPECT_EQ(two.cy, one.cy);
    EXPECT_GT(wide.cx, 2 * two.cx - 2);
    EXPECT_EQ(wide.cy, 2 * one.cy);
    EXPECT_EQ(lines.cx, two.cx);
    EXPECT_EQ(lines.cy, 3 * one.cy);
    EXPECT_EQ(skipped.cx, two.cx);
    EXPECT_EQ(font.GetTextExtent(nullptr, &one), E_FAIL);
    EXPECT_EQ(font.GetTextExtent("A", nullptr), E_FAIL);

    // Centring uses the same widths: the text sits in the middle of the viewport.
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    td::clearFrameLog();
    ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "AA", CD3DFont::CentredX | CD3DFont::CentredY), S_OK);
    auto quads = quadsOf(*draws().at(0));
    // Adding 0.5 undoes the half-pixel shift, so the left edge should be near (320 - width) / 2.
    EXPECT_NEAR(quads[0].left + 0.5f, (320 - two.cx) / 2.0f, 1.0f);
    EXPECT_NEAR(quads[0].top + 0.5f, (240 - two.cy) / 2.0f, 1.0f);
}

// After Restore the font holds objects that would block Reset, and Invalidate releases them.
// Between Invalidate and Restore, DrawText fails and draws nothing. The sequence that follows is
// EndScene, Reset, BeginScene and then Restore, after which "back" draws 4 quads (8 triangles).
// The DepthTest flag leaves Z enabled for the draw.
TEST_F(TextureFont, SurvivesALostDeviceAndDrawsAgainAfterTheReset) {
    size_t const baseline = td::liveObjectCount(device);
    CD3DFont font("DejaVu Sans", 12, CD3DFont::Bold | CD3DFont::DepthTest);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    EXPECT_GT(td::resetBlockingObjectCount(device), 0u);

    td::loseDevice(device);
    ASSERT_EQ(font.InvalidateDeviceObjects(), S_OK);
    EXPECT_EQ(td::resetBlockingObjectCount(device), 0u);
    td::clearFrameLog();
    EXPECT_TRUE(FAILED(font.DrawText(0, 0, 0xFFFFFFFF, "lost")));
    EXPECT_TRUE(draws().empty());

    td::makeDeviceResettable(device);
    device->EndScene();
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    td::clearFrameLog();
    ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "back"), S_OK);
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->primitiveCount, 8u);
    EXPECT_EQ(drawn[0]->renderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));

    font.InvalidateDeviceObjects();
    font.DeleteDeviceObjects();
    // Invalidate plus Delete return the device to the object count it had before the font.
    EXPECT_EQ(td::liveObjectCount(device), baseline);
    // Nothing is left to draw with, and a second release is harmless.
    EXPECT_TRUE(FAILED(font.DrawText(0, 0, 0xFFFFFFFF, "gone")));
    EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
}

// lineOn draws "Wg" at 40 points and reports the quads and the texture's width. Capping the second
// device's textures at 256 gives a texture exactly 256 wide. The glyph height must stay within 15%
// of the uncapped one. The second glyph's start must stay within 20% of the first glyph's advance.
TEST_F(TextureFont, AFontTooLargeForTheDevicesTexturesIsDrawnFromASmallerOne) {
    // The same text on a device with ordinary textures and one whose textures stop at 256.
    auto lineOn = [&](IDirect3DDevice9 * target, UINT * textureWidth) {
        CD3DFont font("DejaVu Sans", 40);
        EXPECT_EQ(font.InitDeviceObjects(target), S_OK);
        EXPECT_EQ(font.RestoreDeviceObjects(), S_OK);
        td::clearFrameLog();
        EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "Wg"), S_OK);
        std::vector<Quad> quads;
        auto drawn = draws();
        if (!drawn.empty()) {
            quads = quadsOf(*drawn[0]);
            *textureWidth = readTexture(drawn[0]->texture(0)).width;
        }
        return quads;
    };
    UINT largeWidth = 0, smallWidth = 0;
    auto large = lineOn(device, &largeWidth);
    device->EndScene();
    // Clearing these makes TearDown skip the first device and check only the second.
    device->Release();
    device = nullptr;
    d3d->Release();
    d3d = nullptr;

    td::AdapterDescription adapter = td::defaultAdapter();
    // The cap applies to every device of the adapter, so whichever device createDevice gets has
    // the limit.
    for (td::DeviceDescription & d : adapter.devices) d.caps.MaxTextureWidth = d.caps.MaxTextureHeight = 256;
    td::setAdapters({adapter});
    createDevice();
    auto small = lineOn(device, &smallWidth);

    ASSERT_EQ(large.size(), 2u);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_GT(largeWidth, 256u);
    EXPECT_EQ(smallWidth, 256u);
    // Scaled back up, the glyphs keep about their size.
    float const largeHeight = large[0].bottom - large[0].top;
    float const smallHeight = small[0].bottom - small[0].top;
    EXPECT_NEAR(smallHeight, largeHeight, largeHeight * 0.15f);
    EXPECT_NEAR(small[1].left, large[1].left, (large[1].left - large[0].left) * 0.2f);
}

// The position is -1, -1 and z is 0.25. The line height is a tenth of the 240-pixel viewport,
// which is 24 pixels. The corner lands at -0.5, -0.5, half a pixel beyond the top left. The \xF0
// byte is skipped, so two quads give 4 triangles.
TEST_F(TextureFont, ScaledAndThreeDimensionalTextFollowTheirUnits) {
    CD3DFont font("DejaVu Sans", 12);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
    SIZE extent{};
    font.GetTextExtent("H", &extent);

    // One line a tenth of the viewport's height, from the top left corner.
    td::clearFrameLog();
    ASSERT_EQ(font.DrawTextScaled(-1, -1, 0.25f, 0.1f, 0.1f, 0xFFFFFFFF, "H\xF0H"), S_OK);
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->primitiveCount, 4u);
    auto quads = quadsOf(*drawn[0]);
    EXPECT_FLOAT_EQ(quads[0].left, -0.5f);
    EXPECT_FLOAT_EQ(quads[0].top, -0.5f);
    EXPECT_NEAR(quads[0].bottom - quads[0].top, 24.0f, 0.01f);
    EXPECT_FLOAT_EQ(drawn[0]->stream(0)->floatAt(0, 8), 0.25f);

    // Object space: a tenth of a unit per pixel, normals towards the viewer.
    td::clearFrameLog();
    // The vertices hold position, normal and uv, which is 8 floats, so the stride is 32. Vertex 1,
    // the top left, has y 0. Vertex 0 lies one line height, scaled by 0.1, below it. The second
    // line's first quad starts at the first line's bottom. The normal's z at offset 20 is -1.
    // Culling is off only for the draw, and CCW is back afterwards.
    ASSERT_EQ(font.Render3DText("H\nH", CD3DFont::TwoSided), S_OK);
    drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(drawn[0]->renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    td::StreamData const * s = drawn[0]->stream(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stride, 32u);
    float const top = s->floatAt(1, 4), bottom = s->floatAt(0, 4);
    EXPECT_FLOAT_EQ(top, 0.0f);
    EXPECT_NEAR(top - bottom, extent.cy * 0.1f, 0.11f);
    EXPECT_FLOAT_EQ(s->floatAt(6 + 1, 4), bottom) << "the second line starts below the first";
    EXPECT_FLOAT_EQ(s->floatAt(0, 20), -1.0f);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW)) << "the device's own culling is back";
}

// The 300-character name is cut to fit, and a null name is accepted. Both fonts initialise, and
// the long-named one still measures text.
TEST_F(TextureFont, ALongFontNameIsCutWithoutOverrunning) {
    std::string const name(300, 'n');
    CD3DFont font(name.c_str(), 12, CD3DFont::Italic);
    CD3DFont unnamed(nullptr, 12);
    EXPECT_EQ(font.InitDeviceObjects(device), S_OK);
    EXPECT_EQ(unnamed.InitDeviceObjects(device), S_OK);
    SIZE size{};
    EXPECT_EQ(font.GetTextExtent("x", &size), S_OK);
    EXPECT_GT(size.cx, 0);
}

}  // namespace
