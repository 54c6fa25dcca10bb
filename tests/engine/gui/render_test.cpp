// The render context as the frame log sees it: buckets and draw calls,
// vertex formats and contents, buffer fills, scissor rectangles, the
// projection matrix, the texture registry and device loss.
#include "support/gui_fixture.h"

#include "engine/device/LostResetContext.h"
#include "engine/gui/Font.h"
#include "engine/gui/GuiLostReset.h"
#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"
#include "engine/resource/TextureAtlas.h"

#include <gtest/gtest.h>

namespace {

using gui::Color;
using gui::Image;
using gui::Point;
using gui::Rect;
using gui::RectF;
using guitest::GuiDraw;
using guitest::GuiTest;

// Tests queue drawing requests on the fixture's render context `rc`, flush one frame through the
// fixture, and check the draw calls recorded in the frame log. The checks cover effect and
// primitive count, vertex format and stride, positions, colours, texture, scissor state and the
// world-view-projection matrix. The Rendering fixture builds the interface from `params` and
// registers textures a and b, so a test that changes `params` must call rebuild before it draws.
// Each flush ends the frame, so requests queued before one flush never merge with those after it.
Color const kWhite(1, 1, 1, 1);

class Rendering : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Runs after the base SetUp so that `rc` and both texture numbers exist before any test
        // body runs.
        rebuild();
    }

    // A fresh interface from the parameters, with textures a and b.
    void rebuild() {
        makeInterface();
        // Registration returns an integer texture number. Registering the same name again returns
        // the same number, as the registry test checks.
        a = rc->registerTexture(CResourceId("a.dds"));
        b = rc->registerTexture(CResourceId("b.dds"));
    }

public:
    // The UV rectangle (0, 0, 1, 1) covers the whole texture.
    Image imageOf(int texture) { return Image(RectF(0, 0, 1, 1), texture); }

    // "effect/primitives" for each draw.
    static std::string summary(std::vector<GuiDraw> const & draws) {
        std::string text;
        // Drops the last three characters of each effect name and appends the primitive count.
        // Draws are joined by single spaces, so an empty frame gives an empty string, which the
        // "nothing" case relies on.
        for (GuiDraw const & d : draws)
            text += (text.empty() ? "" : " ") + d.effect.substr(0, d.effect.size() - 3) + "/" +
                    std::to_string(d.primitives);
        return text;
    }

    // Stays -1 until rebuild stores the registered numbers.
    int a = -1;
    int b = -1;
};

// A new draw call starts whenever the texture, the blend flag or the primitive type differs from
// the previous request. Adjacent matching requests share one draw, and each rectangle adds two
// triangles.
TEST_F(Rendering, DrawCallsFollowTextureBlendAndTypeChanges) {
    struct Case {
        char const * name;
        std::function<void(Rendering &)> queue;
        char const * draws;
    } const cases[] = {
        {"two images of one texture and blend flag",
         [](Rendering & r) {
             r.rc->drawImageRect(Rect(0, 0, 10, 10), kWhite, r.imageOf(r.a), true);
             r.rc->drawImageRect(Rect(10, 0, 10, 10), kWhite, r.imageOf(r.a), true);
         },
         "image/4"},
        {"a coloured rectangle between them",
         [](Rendering & r) {
             r.rc->drawImageRect(Rect(0, 0, 10, 10), kWhite, r.imageOf(r.a), true);
             // The colour rectangle changes the effect, so the two image rectangles cannot merge
             // across it.
             r.rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
             r.rc->drawImageRect(Rect(10, 0, 10, 10), kWhite, r.imageOf(r.a), true);
         },
         "image/2 color/2 image/2"},
        {"another texture", [](Rendering & r) {
             r.rc->drawImageRect(Rect(0, 0, 10, 10), kWhite, r.imageOf(r.a), true);
             r.rc->drawImageRect(Rect(0, 0, 10, 10), kWhite, r.imageOf(r.b), true);
         },
         "image/2 image/2"},
        {"another blend flag", [](Rendering & r) {
             r.rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
             // The first rectangle is alone because of its blend flag. The two blended ones merge
             // into four triangles.
             r.rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), true);
             r.rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), true);
         },
         "color/2 color/4"},
        {"lines and polygons", [](Rendering & r) {
             Point const line[4] = {{0, 0}, {10, 10}, {10, 10}, {20, 0}};
             Point const triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
             // Four points with a count of 2 give two segments, and the next call adds one segment
             // of the same points, hence line/3. The triangle and the unblended rectangle share
             // the colour effect, hence color/3.
             r.rc->drawLine(line, 2, kWhite, false);
             r.rc->drawLine(line, 1, kWhite, false);
             r.rc->drawColorPoly(triangle, 1, kWhite, false);
             r.rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
         },
         "line/3 color/3"},
        {"nothing for an image without texture, no segment or no triangle",
         [](Rendering & r) {
             Point const p[2] = {{0, 0}, {1, 1}};
             r.rc->drawImageRect(Rect(0, 0, 10, 10), kWhite, Image(), true);
             r.rc->drawLine(p, 0, kWhite, false);
             r.rc->drawLine(nullptr, 3, kWhite, false);
             r.rc->drawColorPoly(p, 0, kWhite, false);
             r.rc->drawFont1String(Point(), L"x", 0, kWhite, *std::make_unique<gui::Font>(std::vector<gui::Glyph>{{4, RectF(), r.a}}, 32, 8), gui::RenderContext::SpacingParams(1));
         },
         ""},
    };
    // Flushing after each case keeps one case's requests from merging into the next.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        c.queue(*this);
        EXPECT_EQ(summary(flushFrame()), c.draws);
    }
}

TEST_F(Rendering, EachKindDrawsInItsFormatWithItsEffectParameters) {
    Point const line[2] = {{1, 2}, {3, 4}};
    rc->drawLine(line, 1, Color(1, 0, 0, 1), true);
    rc->drawColorRect(Rect(0, 0, 4, 4), Color(0, 1, 0, 1), kWhite, Point(), false);
    // The UV rectangle is (u, v, width, height), so u runs 0.25 to 0.5 and v runs 0.5 to 1, as the
    // expected corners show.
    rc->drawImageRect(Rect(0, 0, 4, 4), RectF(0.25f, 0.5f, 0.25f, 0.5f), Color(0, 0, 1, 0.5f), imageOf(b), true);
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 3u);

    EXPECT_EQ(draws[0].type, D3DPT_LINELIST);
    // 0x42 is D3DFVF_XYZ | D3DFVF_DIFFUSE: three position floats plus a 4-byte colour, 16 bytes.
    // The image format below adds D3DFVF_TEX1, two more floats, for 24.
    EXPECT_EQ(draws[0].fvf, 0x42u);
    EXPECT_EQ(draws[0].stride, 16u);
    EXPECT_TRUE(draws[0].alphaBlend);
    // Vertices are read as float slots: 0 to 2 are x, y, z, 3 holds the colour, 4 and 5 are u, v.
    // Index 1 is the second line endpoint, x = 3.
    EXPECT_EQ(draws[0].vertices[1][0], 3.0f);
    EXPECT_EQ(draws[0].colour(0), 0xFFFF0000u);

    EXPECT_EQ(draws[1].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draws[1].fvf, 0x42u);
    EXPECT_FALSE(draws[1].alphaBlend);
    // Vertex 5 is the last of the rectangle's six, so the colour is set on every corner and not
    // only the first.
    EXPECT_EQ(draws[1].colour(5), 0xFF00FF00u);

    GuiDraw const & image = draws[2];
    EXPECT_EQ(image.fvf, 0x142u);
    EXPECT_EQ(image.stride, 24u);
    EXPECT_EQ(image.texture, textureNamed("b.dds"));
    // Corners (x, y), (x+w, y), (x, y+h), (x+w, y), (x+w, y+h), (x, y+h) with their texture coordinates.
    float const expected[6][4] = {{0, 0, 0.25f, 0.5f}, {4, 0, 0.5f, 0.5f}, {0, 4, 0.25f, 1},
                                  {4, 0, 0.5f, 0.5f},  {4, 4, 0.5f, 1},    {0, 4, 0.25f, 1}};
    ASSERT_EQ(image.vertices.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.vertices[i][0], expected[i][0]);
        EXPECT_EQ(image.vertices[i][1], expected[i][1]);
        // The z coordinate is 0 on each image vertex.
        EXPECT_EQ(image.vertices[i][2], 0.0f);
        EXPECT_EQ(image.vertices[i][4], expected[i][2]);
        EXPECT_EQ(image.vertices[i][5], expected[i][3]);
    }
    // Alpha 0.5 becomes 0x7F: 0.5 × 255 = 127.5, kept as 127.
    EXPECT_EQ(image.colour(0), 0x7F0000FFu);
}

TEST_F(Rendering, BucketsLargerThanTheBufferAreDrawnInFills) {
    // A 100-vertex image buffer holds 16 rectangles of 6 vertices (96). Twenty rectangles go out
    // as 16 + 4, that is 32 and 8 triangles.
    params.imageRectVerts = 100;
    params.colorRectVerts = 20;
    rebuild();
    for (int i = 0; i < 20; ++i) rc->drawImageRect(Rect(i, 0, 1, 1), kWhite, imageOf(a), true);
    EXPECT_EQ(summary(flushFrame()), "image/32 image/8");

    // A bordered rectangle takes 30 vertices and can never fit 20.
    ChannelCapture warning("warning");
    // Four border strips plus the fill make 5 × 6 = 30 vertices. That exceeds the 20-vertex colour
    // buffer, so this rectangle is dropped while the plain one still draws.
    rc->drawColorRect(Rect(0, 0, 10, 10), kWhite, kWhite, Point(1, 1), false);
    rc->drawColorRect(Rect(0, 0, 10, 10), kWhite, kWhite, Point(), false);
    EXPECT_EQ(summary(flushFrame()), "color/2");
    EXPECT_EQ(warning.text(),
              "warning> gui: a primitive of 30 vertices does not fit its vertex buffer of 20 vertices and is dropped\n");
}

TEST_F(Rendering, BordersAreStripsAroundTheFill) {
    struct Case {
        Rect rect;
        Point border;
        std::vector<Rect> strips;  // in drawing order, the fill last
    } const cases[] = {
        {Rect(10, 10, 20, 10), Point(), {Rect(10, 10, 20, 10)}},
        {Rect(10, 10, 20, 10), Point(2, 0), {Rect(10, 10, 2, 10), Rect(28, 10, 2, 10), Rect(12, 10, 16, 10)}},
        {Rect(10, 10, 20, 10), Point(0, 3), {Rect(10, 10, 20, 3), Rect(10, 17, 20, 3), Rect(10, 13, 20, 4)}},
        {Rect(0, 0, 60, 40), Point(50, 50),
         {Rect(0, 0, 30, 40), Rect(30, 0, 30, 40), Rect(30, 0, 0, 20), Rect(30, 20, 0, 20), Rect(30, 20, 0, 0)}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.strips.size());
        rc->drawColorRect(c.rect, Color(0, 0, 1, 1), Color(1, 0, 0, 1), c.border, false);
        std::vector<GuiDraw> const draws = flushFrame();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].vertices.size(), 6 * c.strips.size());
        for (size_t i = 0; i < c.strips.size(); ++i) {
            // Vertex 0 is the corner (x, y) and vertex 4 is (x+w, y+h) in the order shown in the
            // format test, so together they give each strip's rectangle.
            std::vector<float> const & first = draws[0].vertices[6 * i];
            std::vector<float> const & opposite = draws[0].vertices[6 * i + 4];
            Rect const strip(static_cast<int>(first[0]), static_cast<int>(first[1]),
                             static_cast<int>(opposite[0] - first[0]), static_cast<int>(opposite[1] - first[1]));
            EXPECT_EQ(strip, c.strips[i]) << "strip " << i;
            // The second colour argument paints the strips (red) and the first paints the fill
            // (blue), which comes last.
            EXPECT_EQ(draws[0].colour(6 * i), i + 1 == c.strips.size() ? 0xFF0000FFu : 0xFFFF0000u);
        }
    }
}

TEST_F(Rendering, ClipRectanglesBecomeScissorRectanglesOfTheDeviceViewport) {
    params.viewport = Rect(0, 0, 160, 120);
    rebuild();
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // Scissor state is per draw. Only the draw queued while clipping is on gets the scissor test.
    rc->setClipRect(true, Rect(10, 20, 100, 50));
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    rc->setClipRect(false, Rect());
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_FALSE(draws[0].scissorTest);
    EXPECT_TRUE(draws[1].scissorTest);
    EXPECT_FALSE(draws[2].scissorTest);
    auto const scissors = guitest::t::currentFrame().find(guitest::t::Op::SetScissorRect);
    ASSERT_EQ(scissors.size(), 1u);
    // The arguments are left, top, right, bottom, with each edge doubled from the clip rectangle:
    // 10→20, 20→40, 10+100=110→220 and 20+50=70→140. Only one SetScissorRect call is made for the
    // frame.
    EXPECT_EQ(scissors[0]->args, (std::vector<int64_t>{20, 40, 220, 140}));
    EXPECT_EQ(draws[1].scissor.right, 220);

    // The flush leaves one fresh state: the parameter viewport, no clipping.
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // Drawing after the flush does not change the viewport, which is back at the parameter one.
    EXPECT_EQ(rc->viewport(), params.viewport);
    std::vector<GuiDraw> const next = flushFrame();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FALSE(next[0].scissorTest);
}

// Where the matrix takes a pixel.
D3DXVECTOR3 project(D3DXMATRIX const & m, float x, float y) {
    D3DXVECTOR3 out;
    D3DXVECTOR3 const in(x, y, 0.0f);
    // D3DXVec3TransformCoord divides by the resulting w, so the output is directly comparable with
    // clip-space coordinates.
    D3DXVec3TransformCoord(&out, &in, &m);
    return out;
}

TEST_F(Rendering, ProjectionMapsPixelsOntoClipSpaceOfEachViewport) {
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // The second draw's matrix is made for 640 × 480 even though the viewport starts at (50, 50).
    rc->setViewport(Rect(50, 50, 640, 480));  // the viewport's position does not move the matrix
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // With direct drawing on, the third matrix is made for 320 × 240 again.
    rc->setDirectDrawing(true);
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 3u);

    struct Case {
        float w, h;  // the size the matrix was made for
        D3DXMATRIX const * m;
    } const cases[] = {{320, 240, &draws[0].worldViewProj}, {640, 480, &draws[1].worldViewProj},
                       {320, 240, &draws[2].worldViewProj}};
    for (Case const & c : cases) {
        SCOPED_TRACE(c.w);
        for (D3DXVECTOR2 const p : {D3DXVECTOR2(0, 0), D3DXVECTOR2(c.w, c.h), D3DXVECTOR2(13, 7)}) {
            D3DXVECTOR3 const clip = project(*c.m, p.x, p.y);
            // Pixels are shifted half a pixel, and y is flipped. At 320 × 240, pixel (0, 0) maps
            // to x = (−0.5 − 160) × 2 / 320 = −1.003125. Pixel (320, 240) maps to x = 0.996875 and
            // y = (239.5 − 120) × −2 / 240 ≈ −0.99583.
            EXPECT_FLOAT_EQ(clip.x, (p.x - 0.5f - c.w / 2) * 2 / c.w);
            EXPECT_FLOAT_EQ(clip.y, (p.y - 0.5f - c.h / 2) * -2 / c.h);
            // Depth is 0.5 for every pixel and every viewport.
            EXPECT_FLOAT_EQ(clip.z, 0.5f);
        }
    }
}

TEST_F(Rendering, AnInterfaceViewportWithoutAreaIsRefused) {
    // The projection and the data context's font scale divide by its size.
    for (Rect const empty : {Rect(0, 0, 0, 0), Rect(0, 0, 640, 0), Rect(10, 10, 0, 480), Rect(0, 0, -5, 480)}) {
        SCOPED_TRACE(empty.w);
        SCOPED_TRACE(empty.h);
        // A width of 640 and a height of 0 read "(640 x 0)". A negative width is refused like a
        // zero one.
        std::string const message = "gui::RenderContext: an empty viewport (" + std::to_string(empty.w) + " x " +
                                    std::to_string(empty.h) + "); the interface needs a width and a height";
        gui::RenderContext::InitParams p = params;
        p.viewport = empty;
        try {
            // If the constructor accepts the viewport, the data context and a theme font are built
            // too, and ADD_FAILURE records that nothing was refused.
            gui::RenderContext made(*device, p);
            gui::DataContext data(p.viewport, made);
            auto theme = std::make_shared<gui::Theme>("t");
            theme->addTTFont(2, gui::TTFontParams());
            data.setTheme(theme);
            ADD_FAILURE() << "an empty viewport was taken";
        } catch (std::invalid_argument const & e) {
            EXPECT_EQ(e.what(), message);
        }
        // The live context refuses the same rectangles through setViewport.
        EXPECT_THROW(rc->setViewport(empty), std::invalid_argument);
    }
    // A refused viewport leaves the last one in place.
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 1u);
    // The matrix is still made for 320 wide: pixel 320 goes to (319.5 − 160) × 2 / 320, as before
    // the refused calls.
    EXPECT_FLOAT_EQ(project(draws[0].worldViewProj, 320, 240).x, (320 - 0.5f - 160) * 2 / 320);
}

TEST_F(Rendering, BeginKeepsOnlyTheLastBatchState) {
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    rc->setViewport(Rect(0, 0, 640, 480));
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), true);
    // After begin, the flushed frame holds a single draw, and it carries the blend flag of the
    // last request, not the first.
    rc->begin();
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].alphaBlend);
}

TEST_F(Rendering, BitmapTextIsCutIntoRunsOfOneTexture) {
    std::vector<gui::Glyph> glyphs;
    // Glyph widths are 4 to 7. The first two glyphs use texture a and the other two use texture b.
    for (int i = 0; i < 4; ++i) glyphs.push_back(gui::Glyph{4 + i, RectF(0.1f * i, 0, 0.1f, 0.5f), i < 2 ? a : b});
    gui::Font font(glyphs, 'a', 8);
    // "abcab" changes texture at c and back at a, so it draws as three runs: two glyphs, one, two.
    rc->drawFont1String(Point(10, 20), L"abcab", 5, kWhite, font, gui::RenderContext::SpacingParams(1));
    std::vector<GuiDraw> const draws = flushFrame();
    EXPECT_EQ(summary(draws), "font/4 font/2 font/4");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].texture, textureNamed("a.dds"));
    EXPECT_EQ(draws[1].texture, textureNamed("b.dds"));
    // The pen moves by glyph width + spacing: a (4 + 1), b (5 + 1), then c (6 + 1) is a run of its own.
    EXPECT_EQ(draws[0].vertices[6][0], 15.0f);
    // c starts at 15 + 6 = 21 and its right edge is 21 + 6 = 27. Its top is the pen y of 20, and
    // vertex 2 at 28 lies 8 below, the 8 passed to the font.
    EXPECT_EQ(draws[1].vertices[0][0], 21.0f);
    EXPECT_EQ(draws[1].vertices[1][0], 27.0f);
    EXPECT_EQ(draws[1].vertices[0][1], 20.0f);
    EXPECT_EQ(draws[1].vertices[2][1], 28.0f);
    // c's u starts at 0.1 × 2 = 0.2.
    EXPECT_EQ(draws[1].vertices[0][4], 0.2f);
    // The last run starts at 21 + 7 = 28.
    EXPECT_EQ(draws[2].vertices[0][0], 28.0f);
}

TEST_F(Rendering, TextureRegistryIsCaseSensitiveAndCutsImages) {
    EXPECT_EQ(rc->registerTexture(CResourceId("a.dds")), a);
    int const upper = rc->registerTexture(CResourceId("A.dds"));
    // Names are compared with case, so "A.dds" gets its own number while sharing the cached
    // texture object.
    EXPECT_NE(upper, a);
    EXPECT_EQ(&rc->texture(upper), textureNamed("a.dds"));  // the cache itself ignores case
    EXPECT_EQ(rc->textureSize(b), Point(128, 32));
    // Texture b is 128 × 32, so 32/128 = 0.25, 8/32 = 0.25, 64/128 = 0.5 and 16/32 = 0.5.
    EXPECT_EQ(rc->imageRectToUv(Rect(32, 8, 64, 16), b), RectF(0.25f, 0.25f, 0.5f, 0.5f));
    // A 32-pixel square giving 0.5 on both axes shows texture a is 64 × 64.
    EXPECT_EQ(rc->image(Rect(0, 0, 32, 32), a), Image(RectF(0, 0, 0.5f, 0.5f), a));

    // On b, the rectangle (0, 16, 32, 16) becomes u 0, v 16/32 = 0.5, width 32/128 = 0.25 and
    // height 0.5. An empty description or file name gives the empty Image.
    EXPECT_EQ(Image::fromDesc(gui::ImageDesc(Rect(0, 16, 32, 16), "b.dds"), *rc), Image(RectF(0, 0.5f, 0.25f, 0.5f), b));
    EXPECT_EQ(Image::fromDesc(gui::ImageDesc(), *rc), Image());
    EXPECT_EQ(Image::fromFile("a.dds", *rc), Image(RectF(0, 0, 1, 1), a));
    EXPECT_EQ(Image::fromFile("", *rc), Image());

    // Atlas elements by name; none without an atlas or element.
    EXPECT_EQ(Image::fromDesc(gui::ImageDesc("button"), *rc), Image());
    auto atlas = std::make_unique<CTextureAtlas>();
    // The element's four numbers are used as the UV rectangle on b.dds without change.
    atlas->addElement("button", CTextureAtlas::SElementDesc{"b.dds", 0.5f, 0.25f, 0.25f, 0.5f});
    rc->setAtlas(std::move(atlas));
    EXPECT_EQ(Image::fromDesc(gui::ImageDesc("button"), *rc), Image(RectF(0.5f, 0.25f, 0.25f, 0.5f), b));
    EXPECT_EQ(rc->atlasImage(CResourceId("missing")), Image());

    Image const image(RectF(0.5f, 0.5f, 0.5f, 0.25f), a);
    // Crop rectangles are in the image's own unit space. A rectangle beyond 0 to 1 is cut to the
    // whole image.
    EXPECT_EQ(image.crop(RectF(-1, -1, 2, 2)), image);
    // Half of the width from its middle: u = 0.5 + 0.5 × 0.5 = 0.75, width 0.5 × 0.5 = 0.25, and v
    // and height unchanged.
    EXPECT_EQ(image.crop(RectF(0.5f, 0, 0.5f, 1)), Image(RectF(0.75f, 0.5f, 0.25f, 0.25f), a));
}

TEST_F(Rendering, DeviceLossReleasesDeviceObjectsAndKeepsTextureNumbers) {
    // Each line names an element, its texture and four UV numbers. Setting atlasDesc and
    // rebuilding loads it.
    writeFile("game/config/gui_atlas.txt", "button b 0.5 0.25 0.25 0.5\n");
    params.atlasDesc = "gui_atlas.txt";
    rebuild();
    auto theme = std::make_shared<gui::Theme>("t");
    theme->addTTFont(0, gui::TTFontParams());
    dc->setTheme(theme);
    // Kept to inspect the D3DX font's lost and reset state after the theme font is set.
    ID3DXFont * font = dc->getTTFont(0)->getD3DXFont();
    CLostResetContext context(*device);
    {
        // Hooks the GUI into the lost/reset context for this scope only.
        gui::GuiLostReset lostReset(context, *dc);
        EXPECT_EQ(rc->atlasImage(CResourceId("button")), Image(RectF(0.5f, 0.25f, 0.25f, 0.5f), b));
        // The atlas is cleared here to show that reset restores it from the description.
        rc->setAtlas(nullptr);
        size_t const live = guitest::t::liveObjectCount(device);
        // Losing the device uninitialises the render context, leaves no objects that would block a
        // reset, releases device objects and marks the font lost.
        context.doLostDevice();
        EXPECT_FALSE(rc->isInitialised());
        EXPECT_EQ(guitest::t::resetBlockingObjectCount(device), 0u);
        EXPECT_LT(guitest::t::liveObjectCount(device), live);
        EXPECT_TRUE(guitest::tt::fontState(font).lost);
        context.doResetDevice();
        EXPECT_TRUE(rc->isInitialised());
        EXPECT_FALSE(guitest::tt::fontState(font).lost);
        // The font's reset is called at registration and again on reset, two calls in all.
        EXPECT_EQ(guitest::tt::fontState(font).resetDeviceCalls, 2);  // at registration and now
        // The atlas of the description comes back with the device.
        EXPECT_EQ(rc->atlasImage(CResourceId("button")), Image(RectF(0.5f, 0.25f, 0.25f, 0.5f), b));

        // A draw queued after reset with texture b's old number still finds b.dds.
        rc->drawImageRect(Rect(0, 0, 4, 4), kWhite, imageOf(b), true);
        // Clearing the log first leaves only this scene's draws for draws() to read.
        guitest::t::clearFrameLog();
        device->BeginScene();
        lostReset.renderPrimitives();
        device->EndScene();
        std::vector<GuiDraw> const d = draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].texture, textureNamed("b.dds"));
    }
}

TEST_F(Rendering, TrueTypeTextIsDrawnByItsFontAtTheFlushInQueueOrder) {
    auto theme = std::make_shared<gui::Theme>("t");
    theme->addTTFont(0, gui::TTFontParams());
    dc->setTheme(theme);
    gui::TTFont * font = dc->getTTFont(0);
    ASSERT_NE(font, nullptr);

    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // TrueType text is queued between the two rectangles, not drawn at once.
    rc->drawFontTTString(Rect(10, 20, 200, 30), L"Hello", 5, Color(1, 0, 0, 1), *font, DT_SINGLELINE);
    rc->drawColorRect(Rect(0, 0, 5, 5), kWhite, kWhite, Point(), false);
    // A new theme frees the old fonts; the text queued with them is still drawn.
    dc->setTheme(std::make_shared<gui::Theme>(*theme));
    EXPECT_NE(dc->getTTFont(0), font);
    flushFrame();

    std::vector<std::string> calls;
    for (auto const & call : guitest::t::currentFrame().calls)
        if (call.op == guitest::t::Op::DrawPrimitive || call.op == guitest::t::Op::DrawText)
            calls.push_back(guitest::t::opName(call.op));
    // The text call sits between the two primitive draws, in queue order.
    EXPECT_EQ(guitest::joined(calls), "DrawPrimitive DrawText DrawPrimitive");
    auto const text = guitest::t::currentFrame().find(guitest::t::Op::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(std::string(text[0]->bytes.begin(), text[0]->bytes.end()), "Hello");
    // args[1] is the rectangle's x, 10, and args[4] is its y plus height, 20 + 30 = 50.
    EXPECT_EQ(text[0]->args[1], 10);
    EXPECT_EQ(text[0]->args[4], 50);
    // The queued flags gain DT_EXPANDTABS, and the colour goes through as ARGB red.
    EXPECT_EQ(text[0]->args[5], DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_EQ(static_cast<DWORD>(text[0]->args[6]), 0xFFFF0000u);
}

TEST_F(Rendering, DebugOutlinesFrameTrueTypeTexts) {
    auto theme = std::make_shared<gui::Theme>("t");
    theme->addTTFont(0, gui::TTFontParams());
    dc->setTheme(theme);
    // The flag is global, so it is cleared again before the flush and assertions can stop the
    // test.
    global::debug::showGuiRects = true;
    rc->drawFontTTString(Rect(10, 20, 200, 30), L"Hello", 5, kWhite, *dc->getTTFont(0), 0);
    rc->drawFontTTString(Rect(10, 20, 200, 30), L"Hello", 5, kWhite, *dc->getTTFont(0), DT_VCENTER);
    global::debug::showGuiRects = false;
    std::vector<GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 2u);
    // The two outlined texts give one draw of 4 triangles, then one of 2.
    EXPECT_EQ(summary(draws), "color/4 color/2");
    EXPECT_EQ(draws[0].colour(0), Color(0, 1, 0, 0.2f).toArgb());
    EXPECT_EQ(draws[0].colour(6), Color(0.8f, 0.8f, 0.8f, 0.15f).toArgb());
    // The first rectangle is green at 0.2 alpha. The second starts at vertex 6, at the text's x of
    // 10, and is light grey at 0.15 alpha.
    EXPECT_EQ(draws[0].vertices[6][0], 10.0f);
}

}  // namespace
