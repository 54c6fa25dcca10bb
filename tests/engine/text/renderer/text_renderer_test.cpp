// Diagnostic text: the text renderer's font, its draws in the frame log,
// the console sink that shows the previous frame's lines, and labels at
// world points.
#include "support/device_fixture.h"
#include "support/lua_fixture.h"
#include "support/text_fixture.h"

#include "engine/BaseError.h"
#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/text/EngineInfoRenderer.h"
#include "engine/text/TextRenderer.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

namespace t = platform::testing::d3d9;
namespace tt = platform::testing::text;

// Both checks run at compile time, so giving CTextRenderer a copy constructor or copy assignment
// breaks this build rather than a test.
static_assert(!std::is_copy_constructible<CTextRenderer>::value, "one font, one owner");
static_assert(!std::is_copy_assignable<CTextRenderer>::value, "one font, one owner");

// A 320 x 240 device, its lost/reset context, and the pinned sans face.
class TextRendererTest : public d3dtest::DeviceTest {
protected:
    // The device comes up first because the context is built from it. The font stubs are reset and
    // the sans face is pinned before any test makes a renderer, so font creation sees a known file
    // and the counts start from zero.
    void SetUp() override {
        d3dtest::DeviceTest::SetUp();
        tt::resetAll();
        tt::pinFontFile(texttest::kSansFile);
        context = std::make_unique<CLostResetContext>(*device);
    }
    // The context goes before the font count is checked, so every font a test made must already be
    // released. Anything still holding a renderer has to be dropped before this runs, as
    // EngineInfoTest::TearDown does.
    void TearDown() override {
        context.reset();
        EXPECT_EQ(tt::liveFontCount(), 0u);
        tt::resetAll();
        d3dtest::DeviceTest::TearDown();
    }

    // The text of the font draws (not the measuring calls) in the frame log.
    static std::vector<std::string> drawnTexts() {
        std::vector<std::string> texts;
        // Each DrawText record's bytes become one string, in the order the frame log keeps them.
        for (t::CallRecord const * call : t::currentFrame().find(t::Op::DrawText))
            texts.emplace_back(call->bytes.begin(), call->bytes.end());
        return texts;
    }

    std::unique_ptr<CLostResetContext> context;
};

TEST_F(TextRendererTest, DefaultParametersMakeATenPointBoldArial) {
    STextRendererParams const params;
    EXPECT_EQ(params.fontName, "Arial");
    EXPECT_EQ(params.fontSize, 10);
    EXPECT_TRUE(params.fontBold);
    EXPECT_FALSE(params.fontItalic);

    struct Case {
        int dpi;
        STextRendererParams params;
        INT height;
        UINT weight;
        BOOL italic;
    };
    // The expected heights are negative and match rounding points times dpi over 72: 10 × 96 / 72
    // = 13.3 gives -13, 10 × 120 / 72 = 16.7 gives -17, and 18 × 96 / 72 = 24 gives -24.
    Case const cases[] = {
        {96, STextRendererParams(), -13, FW_BOLD, FALSE},
        {120, STextRendererParams(), -17, FW_BOLD, FALSE},
        {96, STextRendererParams("Courier New", 18, false, true), -24, FW_NORMAL, TRUE},
    };
    for (Case const & c : cases) {
        // The DPI is set before the renderer is made, so it is in force when the font is created.
        tt::setDpi(c.dpi);
        CTextRenderer renderer(*context, c.params);
        D3DXFONT_DESCA desc{};
        ASSERT_EQ(renderer.getFont()->GetDescA(&desc), D3D_OK);
        EXPECT_EQ(desc.Height, c.height) << c.dpi;
        EXPECT_EQ(desc.Width, 0u);
        EXPECT_EQ(desc.Weight, c.weight);
        EXPECT_EQ(desc.MipLevels, 1u);
        EXPECT_EQ(desc.Italic, c.italic);
        EXPECT_EQ(desc.CharSet, DEFAULT_CHARSET);
        EXPECT_EQ(desc.OutputPrecision, OUT_DEFAULT_PRECIS);
        EXPECT_EQ(desc.Quality, ANTIALIASED_QUALITY);
        EXPECT_EQ(desc.PitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
        EXPECT_EQ(std::string(desc.FaceName), c.params.fontName);
        EXPECT_EQ(renderer.getDevice(), device);
    }
}

TEST_F(TextRendererTest, AFontThatCannotBeMadeIsAnError) {
    // Every font creation after this fails with the given result.
    tt::failFontCreation(E_OUTOFMEMORY);
    try {
        CTextRenderer renderer(*context, STextRendererParams());
        FAIL() << "no error";
    } catch (EDXError const & e) {
        EXPECT_EQ(e.getDXResult(), E_OUTOFMEMORY);
        EXPECT_EQ(std::string(e.what()), "CTextRenderer: failed to create font `Arial'");
    }
}

TEST_F(TextRendererTest, TextIsMeasuredThenDrawnIntoTheRestOfTheViewport) {
    CTextRenderer renderer(*context, STextRendererParams());
    // Making the renderer may issue calls of its own, so the list is cleared to see only those of
    // one renderScreenText.
    tt::clearDrawTextCalls();
    renderer.renderScreenText(10, 20, "frame\t12", 0xFF00FF00);

    std::vector<tt::DrawTextCall> const & calls = tt::drawTextCalls();
    // One string gives two calls. The first measures the text in a rectangle from (10, 20) to the
    // far corner of the 320 × 240 viewport. The second draws into the rectangle the measuring
    // returned, with the given colour and the renderer's font.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].format, 0x450u);
    EXPECT_EQ(calls[0].rect.left, 10);
    EXPECT_EQ(calls[0].rect.top, 20);
    EXPECT_EQ(calls[0].rect.right, 320);
    EXPECT_EQ(calls[0].rect.bottom, 240);
    EXPECT_EQ(calls[1].format, 0x50u);
    EXPECT_EQ(calls[1].rect.left, calls[0].textRect.left);
    EXPECT_EQ(calls[1].rect.right, calls[0].textRect.right);
    EXPECT_EQ(calls[1].rect.bottom, calls[0].textRect.bottom);
    EXPECT_EQ(calls[1].colour, 0xFF00FF00u);
    EXPECT_EQ(calls[1].font, renderer.getFont());

    // Only the drawing call reaches the frame log, with the text bytes unchanged, tab included.
    std::vector<t::CallRecord const *> const draws = t::currentFrame().find(t::Op::DrawText);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(std::string(draws[0]->bytes.begin(), draws[0]->bytes.end()), "frame\t12");
}

TEST_F(TextRendererTest, DeviceLossAndResetReachTheFont) {
    CTextRenderer renderer(*context, STextRendererParams());
    // The context passes loss and reset on to the font. After one loss the font has seen exactly
    // one lost-device call, and it is no longer lost after the reset.
    context->doLostDevice();
    EXPECT_TRUE(tt::fontState(renderer.getFont()).lost);
    context->doResetDevice();
    EXPECT_FALSE(tt::fontState(renderer.getFont()).lost);
    EXPECT_EQ(tt::fontState(renderer.getFont()).lostDeviceCalls, 1);
}

TEST_F(TextRendererTest, TheConsoleSinkShowsTheLinesOfThePreviousFlush) {
    CTextRenderer renderer(*context, STextRendererParams());
    // The last two arguments are where the lines are drawn, as the checks on rect.left and
    // rect.top show.
    CTextRendererConsoleRenderingContext sink(renderer, 4, 8);
    sink.write("info> first\n");
    sink.write("info> second\n");
    sink.render();
    EXPECT_TRUE(drawnTexts().empty()) << "nothing flushed yet";

    // flush makes the lines written so far the ones render shows; the line written after it waits
    // for the next flush.
    sink.flush();
    sink.write("info> next frame\n");
    sink.render();
    // Both lines are drawn as one white text, joined by their line breaks.
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"info> first\ninfo> second\n"}));
    EXPECT_EQ(tt::drawTextCalls().back().colour, 0xFFFFFFFFu);
    EXPECT_EQ(tt::drawTextCalls().back().rect.left, 4);
    EXPECT_EQ(tt::drawTextCalls().back().rect.top, 8);

    // The second flush replaces the shown lines with what was written since the first, which is
    // nothing.
    sink.flush();
    sink.flush();  // nothing written since: nothing shown
    t::clearFrameLog();
    sink.render();
    EXPECT_TRUE(drawnTexts().empty());
}

class EngineInfoTest : public TextRendererTest {
protected:
    // The renderer is made after the base SetUp so it can use the fixture's context. The logs are
    // cleared last, so the renderer's creation and the camera setup show in no test.
    void SetUp() override {
        TextRendererTest::SetUp();
        renderer = std::make_unique<CTextRenderer>(*context, STextRendererParams());
        // At the origin looking along +z.
        camera.setProjectionParams(D3DX_PI / 2, 320.0f / 240.0f, 1, 100);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        camera.setCameraMatrix(identity);
        t::clearFrameLog();
        tt::clearDrawTextCalls();
    }
    void TearDown() override {
        // The renderer was built on the context that TextRendererTest owns, so it is destroyed
        // before that context and before the font count check.
        renderer.reset();
        TextRendererTest::TearDown();
    }

    CCamera camera;
    std::unique_ptr<CTextRenderer> renderer;
};

TEST_F(EngineInfoTest, LabelsLandWhereTheCameraSeesThem) {
    CEngineInfoRenderer info(camera, *renderer, 2);
    info.renderPointLabelAt(D3DXVECTOR3(0, 0, 10), "centre", 0xFFFF0000);
    // renderPointLabelAt draws at once, with the same measure-then-draw pair of calls. A point
    // straight ahead at z = 10 lands at the viewport centre, (160, 120).
    ASSERT_EQ(tt::drawTextCalls().size(), 2u);
    EXPECT_EQ(tt::drawTextCalls()[0].rect.left, 160);
    EXPECT_EQ(tt::drawTextCalls()[0].rect.top, 120);
    EXPECT_EQ(tt::drawTextCalls()[1].colour, 0xFFFF0000u);

    // On the right edge of a 90-degree view, half way up.
    tt::clearDrawTextCalls();
    // With a 90-degree vertical view the half-height at z = 10 is 10 and the half-width is 10 ×
    // 320 / 240 = 13.3. So x = 13.3 maps to the right edge, 320, and y = 5 maps to 120 − 0.5 × 120
    // = 60.
    info.renderPointLabelAt(D3DXVECTOR3(10 * 320.0f / 240.0f, 5, 10), "corner", 0xFFFFFFFF);
    EXPECT_NEAR(tt::drawTextCalls()[0].rect.left, 320, 1);
    EXPECT_NEAR(tt::drawTextCalls()[0].rect.top, 60, 1);
}

TEST_F(EngineInfoTest, OnlyShownChannelsQueueAndDrawLabels) {
    CEngineInfoRenderer info(camera, *renderer, 2);
    EXPECT_FALSE(info.isPointLabelChannelVisible(0));
    info.setPointLabelChannelVisibility(true, 0);
    info.beginFrame();
    info.registerPointLabel(D3DXVECTOR3(0, 0, 10), "shown", 0, 0xFFFFFFFF);
    info.registerPointLabel(D3DXVECTOR3(0, 0, 10), "hidden when queued", 1, 0xFFFFFFFF);
    info.setPointLabelChannelVisibility(true, 1);
    info.registerPointLabel(D3DXVECTOR3(0, 0, 10), "shown later", 1, 0xFFFFFFFF);
    info.registerPointLabel(D3DXVECTOR3(0, 0, 10), "hidden at draw", 0, 0xFFFFFFFF);
    info.setPointLabelChannelVisibility(false, 0);
    // A label is drawn only if its channel is visible both when it is registered and when
    // renderAfterAll runs. "shown" and "hidden at draw" lose channel 0 before the draw, and
    // "hidden when queued" was on a hidden channel.
    info.renderAfterAll();
    info.endFrame();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"shown later"}));

    // A new frame starts empty.
    t::clearFrameLog();
    // beginFrame empties the queue, so the last frame's labels are not drawn again.
    info.beginFrame();
    info.renderAfterAll();
    EXPECT_TRUE(drawnTexts().empty());
}

TEST_F(EngineInfoTest, ChannelsOutsideTheCountAreIgnored) {
    CEngineInfoRenderer info(camera, *renderer, 2);
    // With 2 channels only 0 and 1 are valid; -1, 2 and 1000 cannot be made visible, and their
    // labels are dropped.
    for (int channel : {-1, 2, 1000}) {
        info.setPointLabelChannelVisibility(true, channel);
        EXPECT_FALSE(info.isPointLabelChannelVisible(channel)) << channel;
        info.registerPointLabel(D3DXVECTOR3(0, 0, 10), "stray", channel, 0xFFFFFFFF);
    }
    info.renderAfterAll();
    EXPECT_TRUE(drawnTexts().empty());
    // A negative count leaves no valid channel at all.
    CEngineInfoRenderer none(camera, *renderer, -3);
    none.setPointLabelChannelVisibility(true, 0);
    EXPECT_FALSE(none.isPointLabelChannelVisible(0));
}

TEST_F(EngineInfoTest, AFrameQueuesAtMost1024Labels) {
    CEngineInfoRenderer info(camera, *renderer, 1);
    info.setPointLabelChannelVisibility(true, 0);
    info.beginFrame();
    // Of 1100 labels only the first 1024 are kept, so the last text drawn is "1023".
    for (int i = 0; i < 1100; ++i) info.registerPointLabel(D3DXVECTOR3(0, 0, 10), std::to_string(i), 0, 0xFFFFFFFF);
    info.renderAfterAll();
    std::vector<std::string> const texts = drawnTexts();
    ASSERT_EQ(texts.size(), 1024u);
    EXPECT_EQ(texts.back(), "1023");
}

TEST_F(EngineInfoTest, PointsBehindOrAtInfinityStayOnTheIntRange) {
    CEngineInfoRenderer info(camera, *renderer, 1);
    // The first point's x / z is far beyond float range, and the second sits on the camera itself;
    // both labels are still expected to be drawn.
    info.renderPointLabelAt(D3DXVECTOR3(1e30f, 0, 1e-30f), "far", 0xFFFFFFFF);
    info.renderPointLabelAt(D3DXVECTOR3(0, 0, 0), "on the camera", 0xFFFFFFFF);
    EXPECT_EQ(drawnTexts().size(), 2u);
}

TEST_F(LuaTest, ScriptsChooseTheFont) {
    run("font.lua", "local p = TextRendererParams() p.fontName = 'Verdana' p.fontSize = 14 "
                    "p.fontBold = false p.fontItalic = true return p");
    // The pop takes the script's returned params object off the config and converts it.
    STextRendererParams const p = luabind::object_cast<STextRendererParams>(config->pop());
    EXPECT_EQ(p.fontName, "Verdana");
    EXPECT_EQ(p.fontSize, 14);
    EXPECT_FALSE(p.fontBold);
    EXPECT_TRUE(p.fontItalic);
    // A params object made in a script starts with the same 10-point size as the C++ default.
    EXPECT_EQ(number("TextRendererParams().fontSize"), 10);
}

}  // namespace
