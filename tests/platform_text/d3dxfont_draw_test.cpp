// D3DX fonts draw their glyphs: sprites of the glyph pages at the layout's
// positions, cut at the rectangle, in the text's colour, through the font's
// own sprite or the caller's; and the sprite itself.
#include <d3dx9.h>

#include "D3DXFontFixture.h"

#include <algorithm>
#include <cmath>

namespace texttest {
namespace {

// Pre-transformed (XYZRHW) vertices, so quad corners are screen pixels; quadsOf uses this FVF with
// a triangle list to pick out sprite draws.
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Matches kSpriteFvf: 16 bytes of position, the colour, then one texture coordinate pair.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// One drawn quad: its pixel box (corners minus half a pixel), the texels it
// shows, its texture and its corners' colours.
struct DrawnQuad {
    float left, top, right, bottom;
    RECT texels;
    IDirect3DTexture9 * texture;
    std::vector<D3DCOLOR> colours;
};

// Turns each sprite draw in the frame into quads. Every 6 vertices (two triangles) make one quad,
// so a draw of primitiveCount triangles gives primitiveCount / 2 quads, in vertex order. Box and
// texture range are the minimum and maximum over the six vertices, so corner order within a quad
// does not matter. Only stage 0's texture is read, and its level 0 size turns coordinates into
// texels.
std::vector<DrawnQuad> quadsOf(td::Frame const & frame) {
    std::vector<DrawnQuad> quads;
    for (td::DrawData const * draw : frame.draws()) {
        if (draw->fvf != kSpriteFvf || draw->primitiveType != D3DPT_TRIANGLELIST) continue;
        auto * texture = static_cast<IDirect3DTexture9 *>(draw->texture(0));
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        for (UINT q = 0; q < draw->primitiveCount / 2; ++q) {
            // Start values far outside any screen or texture coordinate, so the first vertex sets
            // every bound.
            DrawnQuad quad{1e9f, 1e9f, -1e9f, -1e9f, {}, texture, {}};
            float u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
            for (UINT n = 6 * q; n < 6 * q + 6; ++n) {
                SpriteVertex v = draw->vertexAs<SpriteVertex>(n);
                quad.left = std::min(quad.left, v.x);
                quad.top = std::min(quad.top, v.y);
                quad.right = std::max(quad.right, v.x);
                quad.bottom = std::max(quad.bottom, v.y);
                u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
                quad.colours.push_back(v.colour);
            }
            // Rounds to the nearest texel to absorb float error: u = 0.25 on a 64-wide page gives
            // 16.
            auto texel = [](float t, UINT size) { return static_cast<LONG>(std::lround(t * size)); };
            quad.texels = {texel(u0, desc.Width), texel(v0, desc.Height), texel(u1, desc.Width),
                           texel(v1, desc.Height)};
            quads.push_back(quad);
        }
    }
    return quads;
}

// A glyph as FreeType renders it, and where its box lands for a pen position.
struct ReferenceGlyph {
    // left and top are FreeType's bitmap offsets, in columns right of the pen and rows above the
    // baseline to the first row; coverage holds width * rows bytes, row by row, without the
    // bitmap's pitch padding.
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// Renders the glyph as an 8-bit antialiased bitmap and copies it row by row, since the bitmap's
// pitch can be wider than the glyph.
ReferenceGlyph render(Reference const & reference, wchar_t c) {
    FT_GlyphSlot slot = reference.load(reference.glyph(static_cast<uint32_t>(c)));
    EXPECT_EQ(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), 0);
    ReferenceGlyph glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    for (int y = 0; y < glyph.rows; ++y)
        glyph.coverage.insert(glyph.coverage.end(), slot->bitmap.buffer + y * slot->bitmap.pitch,
                              slot->bitmap.buffer + y * slot->bitmap.pitch + glyph.width);
    return glyph;
}

// The glyph boxes of one line of text from its pen start, each cut at the
// clipping rectangle (glyphs wholly outside left out), with the cut-off
// amount at the left and top.
struct ExpectedQuad {
    RECT box;
    int cutLeft, cutTop;
    ReferenceGlyph glyph;
};

// Walks the text with a pen from x on the given baseline, placing each glyph's bitmap box and
// advancing by the reference advance. A null clip keeps whole boxes, as DT_NOCLIP does.
std::vector<ExpectedQuad> expectedQuads(Reference const & reference, std::wstring const & text, LONG x, LONG baseline,
                                        RECT const * clip) {
    std::vector<ExpectedQuad> quads;
    for (wchar_t c : text) {
        ReferenceGlyph glyph = render(reference, c);
        // For example, pen 10, baseline 30, left 1, top 9, width 7 and rows 12 give the box {11,
        // 21, 18, 33}.
        RECT box{x + glyph.left, baseline - glyph.top, x + glyph.left + glyph.width, baseline - glyph.top + glyph.rows};
        // The pen moves before the empty-glyph check, so a space still pushes the next glyph
        // right.
        x += reference.advance(static_cast<uint32_t>(c));
        // Glyphs with no bitmap, such as the space, produce no quad.
        if (glyph.width == 0) continue;
        RECT cut = box;
        if (clip) {
            cut = {std::max(box.left, clip->left), std::max(box.top, clip->top), std::min(box.right, clip->right),
                   std::min(box.bottom, clip->bottom)};
            // Empty intersections drop the glyph; otherwise the cut amounts are how far the clip
            // moved the left and top, e.g. box left 8 with clip left 10 gives cutLeft 2.
            if (cut.right <= cut.left || cut.bottom <= cut.top) continue;
        }
        quads.push_back({cut, static_cast<int>(cut.left - box.left), static_cast<int>(cut.top - box.top), glyph});
    }
    return quads;
}

class D3DXFontDrawing : public D3DXFontTest {
protected:
    // The baseline lies ascent pixels below the top of the line, which is how the tests turn a
    // rectangle's top into a baseline.
    int ascent() {
        TEXTMETRICW tm{};
        EXPECT_TRUE(font->GetTextMetricsW(&tm));
        return tm.tmAscent;
    }

    // Quads match the expectation in place, texels and colour; the texels hold
    // the glyph's coverage (alpha) in white.
    void expectQuads(std::vector<DrawnQuad> const & drawn, std::vector<ExpectedQuad> const & expected,
                     D3DCOLOR colour, float dx = 0, float dy = 0) {
        // Pairs drawn and expected quads by position in order. Drawn corners sit half a pixel up
        // and left of the box edges, plus any sprite translation dx, dy.
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(i);
            DrawnQuad const & q = drawn[i];
            ExpectedQuad const & e = expected[i];
            EXPECT_FLOAT_EQ(q.left, e.box.left + dx - 0.5f);
            EXPECT_FLOAT_EQ(q.top, e.box.top + dy - 0.5f);
            EXPECT_FLOAT_EQ(q.right, e.box.right + dx - 0.5f);
            EXPECT_FLOAT_EQ(q.bottom, e.box.bottom + dy - 0.5f);
            for (D3DCOLOR c : q.colours) EXPECT_EQ(c, colour);
            // The texel range must be the size of the cut box, so the glyph's page area is cut
            // along with its screen box.
            ASSERT_EQ(q.texels.right - q.texels.left, e.box.right - e.box.left);
            ASSERT_EQ(q.texels.bottom - q.texels.top, e.box.bottom - e.box.top);
            D3DLOCKED_RECT locked{};
            // Locks only the quad's texels; rows are stepped by locked.Pitch because a page row is
            // wider than the quad.
            ASSERT_EQ(q.texture->LockRect(0, &locked, &q.texels, D3DLOCK_READONLY), D3D_OK);
            int mismatches = 0;
            for (LONG y = 0; y < q.texels.bottom - q.texels.top; ++y) {
                auto const * row = reinterpret_cast<DWORD const *>(static_cast<BYTE const *>(locked.pBits) +
                                                                    y * locked.Pitch);
                for (LONG x = 0; x < q.texels.right - q.texels.left; ++x) {
                    // Offsets into the uncut bitmap by the cut amounts, so with cutLeft 2, texel 0
                    // is compared with bitmap column 2.
                    uint8_t want = e.glyph.coverage[(y + e.cutTop) * e.glyph.width + x + e.cutLeft];
                    // Each texel must be white with the coverage as alpha, e.g. coverage 0x80
                    // gives 0x80FFFFFF; the text colour comes from the vertex colours instead.
                    if (row[x] != ((DWORD(want) << 24) | 0xFFFFFFu)) ++mismatches;
                }
            }
            q.texture->UnlockRect(0);
            // Mismatches are counted rather than reported one by one, so a bad glyph gives one
            // failure.
            EXPECT_EQ(mismatches, 0);
        }
    }
};

// One DrawTextW without a sprite must make one draw, set blending, turn depth testing off and
// modulate texture by vertex colour, then leave the device's earlier state as it was.
TEST_F(D3DXFontDrawing, GlyphsAreQuadsAtTheLayoutsBoxesShowingTheirCoverageInTheTextsColour) {
    Reference reference(13);
    // State the font's sprite changes and gives back.
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    RECT rect{10, 20, 300, 200};
    D3DCOLOR const colour = 0xC0336699;
    std::wstring const text = L"Ag j\u00E9";
    // For single-line text the return value is one line's height.
    EXPECT_EQ(font->DrawTextW(nullptr, text.c_str(), -1, &rect, DT_SINGLELINE, colour), lineHeight());
    ASSERT_EQ(device->EndScene(), D3D_OK);

    std::vector<td::DrawData const *> draws = td::currentFrame().draws();
    // All glyphs of this text share one page, so they go out in one draw.
    ASSERT_EQ(draws.size(), 1u) << "one page, one draw";
    EXPECT_EQ(draws[0]->fvf, kSpriteFvf);
    EXPECT_EQ(draws[0]->renderState(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(draws[0]->renderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(draws[0]->renderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(draws[0]->renderState(D3DRS_ZENABLE), D3DZB_FALSE);
    EXPECT_EQ(draws[0]->textureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(draws[0]->textureStageState(0, D3DTSS_ALPHAOP), D3DTOP_MODULATE);
    // The text's record comes before its draw.
    auto const & calls = td::currentFrame().calls;
    // The font's DrawText record must come before the first draw it caused.
    auto text_at = std::find_if(calls.begin(), calls.end(), [](auto const & c) { return c.op == td::Op::DrawText; });
    auto draw_at = std::find_if(calls.begin(), calls.end(), [](auto const & c) { return td::isDraw(c.op); });
    EXPECT_LT(text_at - calls.begin(), draw_at - calls.begin());

    // The baseline is the rectangle's top plus the ascent, and the rectangle also clips.
    expectQuads(quadsOf(td::currentFrame()), expectedQuads(reference, text, rect.left, rect.top + ascent(), &rect),
                colour);

    // Values set before the scene come back unchanged after the font drew.
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, FALSE);
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    device->GetFVF(&value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFVF_XYZ));
}

TEST_F(D3DXFontDrawing, ClippingCutsOrDropsWhatLiesOutsideTheRectangle) {
    Reference reference(13);
    std::wstring const text = L"Wgy";
    // width is the advance of the whole string and w that of 'W' alone; the cases' right edges are
    // built from them.
    int const width = reference.advance(text);
    int const w = reference.advance(static_cast<uint32_t>('W'));
    int const descent = lineHeight() - ascent();
    struct Case {
        char const * name;
        RECT rect;
        DWORD format;
    };
    // For example, 10 + w + 2 ends two pixels past the pen after 'W', and with DT_RIGHT the line
    // starts at right - width = 40 - 5 = 35, five pixels left of the rectangle.
    Case const cases[] = {
        {"all inside", {10, 20, 300, 200}, 0},
        {"the right edge cuts the second glyph", {10, 20, 10 + w + 2, 200}, 0},
        {"the second and third glyphs lie wholly outside", {10, 20, 10 + w, 200}, 0},
        {"the bottom cuts the descenders", {10, 20, 300, 20 + ascent() + 1}, 0},
        {"aligned to the bottom, the top keeps only the descenders", {10, 20, 300, 20 + descent}, DT_BOTTOM},
        {"aligned right, the left edge cuts the first glyph", {40, 20, 40 + width - 5, 200}, DT_RIGHT},
        {"no clipping draws it all", {10, 20, 10 + w, 20 + 5}, DT_NOCLIP},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        RECT rect = c.rect;
        // Each case starts from an empty log, so quadsOf sees only this call's draws.
        td::clearFrameLog();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        font->DrawTextW(nullptr, text.c_str(), -1, &rect, DT_SINGLELINE | c.format, 0xFFFFFFFF);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Mirrors the font's alignment. Right-aligned lines start at right minus the text's
        // advance, and bottom-aligned ones a line height above the bottom. In the DT_BOTTOM case,
        // top is 20 + descent - lineHeight = 20 - ascent, which puts the baseline on the
        // rectangle's top edge.
        LONG x = (c.format & DT_RIGHT) ? rect.right - width : rect.left;
        LONG top = (c.format & DT_BOTTOM) ? rect.bottom - lineHeight() : rect.top;
        // With DT_NOCLIP the expected boxes are not cut at all, even by a 5-pixel-high rectangle.
        RECT const * clip = (c.format & DT_NOCLIP) ? nullptr : &rect;
        expectQuads(quadsOf(td::currentFrame()), expectedQuads(reference, text, x, top + ascent(), clip), 0xFFFFFFFF);
    }

    // Text wholly clipped away leaves the device alone.
    td::clearFrameLog();
    // Zero height: the only record is DrawText itself, with no state change or draw.
    RECT empty{10, 20, 300, 20};
    font->DrawTextW(nullptr, text.c_str(), -1, &empty, DT_SINGLELINE, 0xFFFFFFFF);
    ASSERT_EQ(td::currentFrame().calls.size(), 1u);
    EXPECT_EQ(td::currentFrame().calls[0].op, td::Op::DrawText);
}

TEST_F(D3DXFontDrawing, WithTheCallersSpriteGlyphsWaitForItsEndAndTakeItsTransform) {
    Reference reference(13);
    ID3DXSprite * sprite = nullptr;
    // The sprite's translation by (100, 50) must move every glyph quad by that amount.
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 100, 50, 0);
    ASSERT_EQ(sprite->SetTransform(&shift), D3D_OK);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    RECT first{10, 20, 300, 200}, second{10, 40, 300, 200};
    font->DrawTextW(sprite, L"Ab", -1, &first, DT_SINGLELINE, 0xFF00FF00);
    // DT_CALCRECT only measures and rewrites second, so the rectangle is set again before the real
    // draw; the measuring call adds no quads, which leaves three (A, b, c).
    font->DrawTextW(sprite, L"c", -1, &second, DT_SINGLELINE | DT_CALCRECT, 0xFF00FF00);
    second = {10, 40, 300, 200};
    font->DrawTextW(sprite, L"c", -1, &second, DT_SINGLELINE, 0x80FF0000);
    // With the caller's sprite, glyphs queue until sprite->End.
    EXPECT_TRUE(td::currentFrame().draws().empty());
    ASSERT_EQ(sprite->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    std::vector<DrawnQuad> drawn = quadsOf(td::currentFrame());
    // All three glyphs, from two calls in two colours, go out in one draw.
    EXPECT_EQ(td::currentFrame().draws().size(), 1u);
    ASSERT_EQ(drawn.size(), 3u);
    expectQuads({drawn.begin(), drawn.begin() + 2}, expectedQuads(reference, L"Ab", 10, 20 + ascent(), &first),
                0xFF00FF00, 100, 50);
    expectQuads({drawn.begin() + 2, drawn.end()}, expectedQuads(reference, L"c", 10, 40 + ascent(), &second),
                0x80FF0000, 100, 50);
    // Zero references left means the font holds none on the sprite after drawing through it.
    EXPECT_EQ(sprite->Release(), 0u);
}

TEST_F(D3DXFontDrawing, GlyphPagesFillUpAndSurviveAReset) {
    ID3DXFont * big = nullptr;
    // At height 40, the 94 characters from '!' to '~' must need more than one glyph page.
    ASSERT_EQ(D3DXCreateFontA(device, -40, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial", &big),
              D3D_OK);
    Reference reference(40);
    TEXTMETRICW tm{};
    ASSERT_TRUE(big->GetTextMetricsW(&tm));
    std::wstring characters;
    for (wchar_t c = L'!'; c <= L'~'; ++c) characters.push_back(c);

    // Draws each character on its own in the same rectangle and returns the distinct pages in
    // first-use order, so comparing two results also compares order.
    auto drawAll = [&] {
        td::clearFrameLog();
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        std::vector<ExpectedQuad> expected;
        for (wchar_t c : characters) {
            RECT rect{5, 5, 300, 200};
            // Passes the single character with length 1, so no terminator is needed.
            big->DrawTextW(nullptr, &c, 1, &rect, DT_SINGLELINE, 0xFFFFFFFF);
            for (ExpectedQuad & e : expectedQuads(reference, std::wstring(1, c), 5, 5 + tm.tmAscent, &rect))
                expected.push_back(e);
        }
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<DrawnQuad> drawn = quadsOf(td::currentFrame());
        expectQuads(drawn, expected, 0xFFFFFFFF);
        std::vector<IDirect3DTexture9 *> pages;
        for (DrawnQuad const & q : drawn)
            if (std::find(pages.begin(), pages.end(), q.texture) == pages.end()) pages.push_back(q.texture);
        return pages;
    };
    std::vector<IDirect3DTexture9 *> pages = drawAll();
    EXPECT_GE(pages.size(), 2u) << "the characters outgrow one page";

    // Both fonts give up their device resources before Reset and the device must count no object
    // in the way; after OnResetDevice the same textures must come back still holding their glyphs,
    // which expectQuads checks.
    EXPECT_EQ(big->OnLostDevice(), D3D_OK);
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    EXPECT_EQ(td::resetBlockingObjectCount(device), 0u);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(big->OnResetDevice(), D3D_OK);
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    EXPECT_EQ(drawAll(), pages) << "the same pages, still holding their glyphs";
    big->Release();
}

TEST_F(D3DXFontDrawing, SpritesQueueQuadsAndDrawThemInTheirOwnStateUnlessToldNot) {
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ID3DXSprite * sprite = nullptr;
    // Creation needs a device; outside Begin, Draw and End are refused, and Begin refuses
    // D3DXSPRITE_OBJECTSPACE.
    EXPECT_EQ(D3DXCreateSprite(nullptr, &sprite), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL) << "outside Begin";
    EXPECT_EQ(sprite->Begin(D3DXSPRITE_OBJECTSPACE), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Without its state: the device's blending stays; nothing is given back.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTMODIFY_RENDERSTATE | D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    // Begin cannot nest.
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    RECT source{16, 8, 48, 24};
    D3DXVECTOR3 centre(16, 8, 0), position(100, 60, 0.25f);
    // Source 32 by 16 texels from (16, 8), centre (16, 8), position (100, 60): the quad spans 100
    // - 16 = 84 to 116 and 60 - 8 = 52 to 68, at depth 0.25, in the given colour.
    ASSERT_EQ(sprite->Draw(texture, &source, &centre, &position, 0x11223344), D3D_OK);
    // No source rectangle means the whole 64 by 32 texture, placed at the origin.
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    // Both queued quads go out as one draw of 4 triangles.
    ASSERT_EQ(sprite->End(), D3D_OK);
    // With its state, alpha blending off: the state is set, then given back.
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    std::vector<td::DrawData const *> draws = td::currentFrame().draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->primitiveCount, 4u);
    EXPECT_EQ(draws[0]->renderState(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(draws[0]->renderState(D3DRS_CULLMODE), D3DCULL_CW);
    EXPECT_EQ(draws[1]->renderState(D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(draws[1]->renderState(D3DRS_CULLMODE), D3DCULL_NONE);
    std::vector<DrawnQuad> quads = quadsOf(td::currentFrame());
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].left, 84 - 0.5f);
    EXPECT_FLOAT_EQ(quads[0].top, 52 - 0.5f);
    EXPECT_FLOAT_EQ(quads[0].right, 116 - 0.5f);
    EXPECT_FLOAT_EQ(quads[0].bottom, 68 - 0.5f);
    EXPECT_EQ(quads[0].texels.left, 16);
    EXPECT_EQ(quads[0].texels.bottom, 24);
    EXPECT_EQ(quads[0].colours[0], 0x11223344u);
    EXPECT_FLOAT_EQ(draws[0]->vertexAs<SpriteVertex>(0).z, 0.25f);
    EXPECT_EQ(quads[1].texels.right, 64);
    EXPECT_FLOAT_EQ(quads[1].bottom, 32 - 0.5f);
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));

    EXPECT_EQ(sprite->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u) << "queued quads hold their texture only until drawn";
}

}  // namespace
}  // namespace texttest
