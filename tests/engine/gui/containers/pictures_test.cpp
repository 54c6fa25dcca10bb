// Passive widgets: boxes, images, animated images, pictures that follow a
// selection, level and state indicators, as the frame log sees them.
#include "support/container_fixture.h"

#include "engine/gui/widgets/AnimatedImage.h"
#include "engine/gui/widgets/DynamicContentPicture.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/LevelIndicator.h"
#include "engine/gui/widgets/Rectangle.h"
#include "engine/gui/widgets/StateIndicator.h"

#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using gui::Image;
using gui::LevelIndicator;
using gui::Rect;
using gui::RectF;
using guitest::ContainerTest;
using guitest::Quad;

// Adds nothing to ContainerTest; each test builds widgets under the root window dc and checks the
// quads that drawFrame collects for one frame.
class Pictures : public ContainerTest {};

TEST_F(Pictures, RectangleDrawsItsDescriptionAndChildrenUnlessHidden) {
    gui::theme::RectangleDesc desc;
    desc.rectColor = gui::Color(1, 0, 0, 1);
    desc.borderColor = gui::Color(0, 0, 1, 1);
    desc.borderSize = gui::Point(0, 0);
    // The box is placed at (10, 20) and is 30 by 40. The image inside it is placed relative to the
    // box, so its rect (1, 1, 5, 5) is drawn at (11, 21, 5, 5).
    gui::Rectangle box(dc.get(), desc, Rect(10, 20, 30, 40), true);
    gui::ImageRectangle inner(&box, Rect(1, 1, 5, 5), whole("a.dds"), false);

    std::vector<Quad> quads = drawFrame();
    // With a border size of 0 the frame holds only the fill and then the child: two quads, in that
    // order.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].effect, "color.fx");
    EXPECT_EQ(quads[0].rect, Rect(10, 20, 30, 40));
    // Color(1, 0, 0, 1) packs as the bytes alpha, red, green, blue: FF, FF, 00, 00.
    EXPECT_EQ(quads[0].colour, 0xFFFF0000u);
    EXPECT_TRUE(quads[0].alphaBlend);
    EXPECT_EQ(quads[1].rect, Rect(11, 21, 5, 5));
    EXPECT_EQ(box.desc().borderColor, desc.borderColor);

    // Hiding the box also hides its child, so the whole frame is empty.
    box.setVisible(false);
    EXPECT_TRUE(drawFrame().empty());
}

TEST_F(Pictures, ImageRectangleDrawsWhiteOnlyWithATexture) {
    gui::ImageRectangle picture(dc.get(), Rect(5, 6, 7, 8), whole("b.dds"), true);
    // This one has no image, so it adds no quad. The single quad is the textured picture, tinted
    // white.
    gui::ImageRectangle blank(dc.get(), Rect(0, 0, 10, 10));
    std::vector<Quad> quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, textureNamed("b.dds"));
    EXPECT_EQ(quads[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(quads[0].rect, Rect(5, 6, 7, 8));

    // A copy sits at the source's place under its parent.
    picture.setVisible(false);
    gui::ImageRectangle copy(picture);
    // The copy is visible even though its source was hidden before the copy was made. Only the
    // copy draws the one quad, at the source's rect.
    EXPECT_TRUE(copy.visible());
    EXPECT_EQ(copy.parent(), dc.get());
    quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].rect, Rect(5, 6, 7, 8));
    EXPECT_TRUE(quads[0].alphaBlend);
}

TEST_F(Pictures, LevelAmountsAreClamped) {
    LevelIndicator level(dc.get(), Rect(0, 0, 100, 10));
    // Each input maps into 0..1. Values above 1 become 1 and values below 0 become 0, NaN becomes
    // 1, and negative zero becomes plain 0.
    struct Case {
        float in;
        float out;
    } const cases[] = {{1.5f, 1}, {-2, 0}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 1}, {-0.0f, 0}};
    for (Case const & c : cases) {
        level.setAmount(c.in);
        EXPECT_EQ(level.getAmount(), c.out) << c.in;
        // EXPECT_EQ cannot tell -0.0 from 0, so the sign bit is checked on its own.
        EXPECT_FALSE(std::signbit(level.getAmount())) << c.in;
    }
}

TEST_F(Pictures, LevelIndicatorDrawsItsFullAndEmptyParts) {
    struct Case {
        char const * name;
        LevelIndicator::indicator_mode mode;
        Rect rect;
        float amount;
        char const * rects;  // full part, then empty part
        RectF fullUV;
        RectF emptyUV;
    } const cases[] = {
        {"a quarter from the left", LevelIndicator::horizontal, Rect(10, 10, 100, 20), 0.25f,
         "10,10,25,20 35,10,75,20", RectF(0, 0, 0.25f, 1), RectF(0.25f, 0, 0.75f, 1)},
        {"truncated", LevelIndicator::horizontal, Rect(0, 0, 10, 4), 0.333f, "0,0,3,4 3,0,7,4",
         RectF(0, 0, 0.3f, 1), RectF(0.3f, 0, 0.7f, 1)},
        {"from the bottom", LevelIndicator::vertical, Rect(0, 0, 10, 40), 0.25f, "0,30,10,10 0,0,10,30",
         RectF(0, 0.75f, 1, 0.25f), RectF(0, 0, 1, 0.75f)},
    };
    // Horizontal at 0.25 of 100: the full part is 25 wide at x 10 and the empty part is 75 wide at
    // x 35. A width of 10 at 0.333 gives 3.33, which is cut to 3, and the UVs follow those 3
    // pixels (0.3) rather than the amount. Vertical fills from the bottom: 0.25 of 40 is 10 high
    // at y 30, with UV y 0.75.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        LevelIndicator level(dc.get(), c.rect, whole("a.dds"), whole("b.dds"), c.mode);
        level.setAmount(c.amount);
        std::vector<Quad> quads = drawFrame();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(guitest::rectText(quads[0].rect) + " " + guitest::rectText(quads[1].rect), c.rects);
        // The full part comes first and uses the second image given to the constructor (b.dds).
        // The empty part uses the first image.
        EXPECT_EQ(quads[0].texture, textureNamed("b.dds"));
        EXPECT_EQ(quads[1].texture, textureNamed("a.dds"));
        EXPECT_NEAR(quads[0].uv.x, c.fullUV.x, 1e-6);
        EXPECT_NEAR(quads[0].uv.y, c.fullUV.y, 1e-6);
        EXPECT_NEAR(quads[0].uv.w, c.fullUV.w, 1e-6);
        EXPECT_NEAR(quads[0].uv.h, c.fullUV.h, 1e-6);
        EXPECT_NEAR(quads[1].uv.x, c.emptyUV.x, 1e-6);
        EXPECT_NEAR(quads[1].uv.y, c.emptyUV.y, 1e-6);
        EXPECT_NEAR(quads[1].uv.w, c.emptyUV.w, 1e-6);
        EXPECT_NEAR(quads[1].uv.h, c.emptyUV.h, 1e-6);
        EXPECT_TRUE(quads[0].alphaBlend);
    }
}

TEST_F(Pictures, LevelIndicatorWithoutAreaModeOrImagesDrawsNothing) {
    // A zero width, a zero height, a mode value that is neither horizontal nor vertical, and no
    // images at all each leave an indicator that draws nothing.
    LevelIndicator flat(dc.get(), Rect(0, 0, 0, 10), whole("a.dds"), whole("b.dds"), LevelIndicator::horizontal);
    LevelIndicator thin(dc.get(), Rect(0, 0, 10, 0), whole("a.dds"), whole("b.dds"), LevelIndicator::vertical);
    LevelIndicator odd(dc.get(), Rect(0, 0, 10, 10), whole("a.dds"), whole("b.dds"),
                       static_cast<LevelIndicator::indicator_mode>(2));
    LevelIndicator bare(dc.get(), Rect(0, 0, 10, 10));
    for (LevelIndicator * l : {&flat, &thin, &odd, &bare}) l->setAmount(0.5f);
    EXPECT_TRUE(drawFrame().empty());

    // Only the part that has an image.
    bare.setFullImage(whole("a.dds"));
    std::vector<Quad> quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u);
    // Half of 10 wide, from the left. Only the full part is drawn, which shows that the default
    // mode is horizontal.
    EXPECT_EQ(quads[0].rect, Rect(0, 0, 5, 10));
}

TEST_F(Pictures, LevelIndicatorRefReadsItsValueWhenDrawnAndFactoryBuildsIndicators) {
    float value = 0.5f;
    // Holds a reference to value. The draw picks up the later change to 0.8, as getAmount shows
    // afterwards.
    gui::LevelIndicatorRef level(dc.get(), Rect(0, 0, 10, 10), value);
    EXPECT_EQ(level.getMode(), LevelIndicator::horizontal);
    level.setFullImage(whole("a.dds"));
    value = 0.8f;
    // Only the full image is set, so there is one quad.
    ASSERT_EQ(drawFrame().size(), 1u);
    EXPECT_FLOAT_EQ(level.getAmount(), 0.8f);

    // The first description becomes the empty part and the second becomes the full part, as the
    // textures of the quads below show.
    gui::CLevelIndicatorFactory factory(gui::ImageDesc(Rect(0, 0, 32, 32), "a.dds"), gui::ImageDesc(Rect(), "b.dds"),
                                        LevelIndicator::vertical);
    gui::ILevelIndicatorFactory & anyFactory = factory;
    std::unique_ptr<LevelIndicator> made = anyFactory.create(dc.get(), Rect(20, 0, 10, 10), *dc);
    EXPECT_EQ(made->parent(), dc.get());
    EXPECT_EQ(made->getMode(), LevelIndicator::vertical);
    // A freshly made indicator starts empty, at amount 0.
    EXPECT_EQ(made->getAmount(), 0.0f);
    // The Ref indicator is hidden, so the frame holds only the made one. At amount 1 in vertical
    // mode, the full part covers all of (20, 0, 10, 10).
    level.setVisible(false);
    made->setAmount(1);
    std::vector<Quad> quads = drawFrame();
    ASSERT_EQ(quads.size(), 2u);  // a full part and an empty one of height 0
    EXPECT_EQ(quads[0].texture, textureNamed("b.dds"));
    EXPECT_EQ(quads[0].rect, Rect(20, 0, 10, 10));
}

TEST_F(Pictures, StateIndicatorShowsTheImageOfItsClampedState) {
    gui::StateIndicator state(dc.get(), Rect(0, 0, 8, 8));
    // Without images every state clamps to 0, and nothing is drawn.
    state.setState(3);
    EXPECT_EQ(state.state(), 0);
    EXPECT_TRUE(drawFrame().empty());

    Image const images[] = {whole("a.dds"), whole("b.dds"), whole("font.dds")};
    for (Image const & i : images) state.addStateImage(i);
    struct Case {
        int set;
        int state;
        char const * texture;
    } const cases[] = {{5, 2, "font.dds"}, {-1, 0, "a.dds"}, {1, 1, "b.dds"}};
    // With three images the state clamps into 0..2: 5 gives 2 and -1 gives 0. Each state draws the
    // one image at its index.
    for (Case const & c : cases) {
        state.setState(c.set);
        EXPECT_EQ(state.state(), c.state);
        std::vector<Quad> quads = drawFrame();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].texture, textureNamed(c.texture));
    }
    // Removing past the end does nothing; removing the shown image leaves the
    // state past the list, which draws nothing until the state is set.
    state.setState(2);
    state.removeImage(7);
    state.removeImage(2);
    EXPECT_TRUE(drawFrame().empty());
    state.setState(2);
    // Two images are left, so 2 clamps to the last index, 1.
    EXPECT_EQ(state.state(), 1);
}

class AnimatedImages : public ContainerTest {
protected:
    // The animation reads the platform clock. The test clock holds it at 10 seconds, so time moves
    // only through advanceTestClock.
    void SetUp() override {
        ContainerTest::SetUp();
        platform::testing::useTestClock(true);
        platform::testing::setTestClockSeconds(10);
    }
    void TearDown() override {
        // The real clock is restored so that later tests see it.
        platform::testing::useTestClock(false);
        ContainerTest::TearDown();
    }

    // Three 8 by 8 frames, a, b and then font, shown in a 16 by 16 rect at (4, 4).
    static gui::SAnimatedImageParams threeFrames(float fps) {
        gui::SAnimatedImageParams params;
        params.rect = Rect(4, 4, 16, 16);
        params.framesPerSecond = fps;
        for (char const * t : {"a.dds", "b.dds", "font.dds"}) {
            gui::ImageDesc d(Rect(0, 0, 8, 8), t);
            params.addFrame(&d);
        }
        return params;
    }

    // The texture the frame drew, and how often it was queued.
    std::string shown() {
        std::vector<Quad> quads = drawFrame();
        std::string text;
        // Textures other than the three are skipped. The three names are distinct, so each quad
        // adds at most one name.
        for (Quad const & q : quads)
            for (char const * t : {"a.dds", "b.dds", "font.dds"})
                if (q.texture == textureNamed(t)) text += (text.empty() ? "" : " ") + std::string(t);
        return text;
    }
};

TEST_F(AnimatedImages, StepAtMostOnceAFramePeriodAndOnlyWhenDrawn) {
    // At 10 frames per second the period is 0.1 s. The first draw steps from frame 0 to frame 1
    // (b).
    gui::SAnimatedImageParams params = threeFrames(10);
    gui::AnimatedImage anim(dc.get(), dc.get(), params);
    EXPECT_EQ(anim.frameCount(), 3);
    EXPECT_EQ(anim.rect(), Rect(4, 4, 16, 16));
    // The first draw steps at once; the frame on show is queued by itself and
    // again as a child.
    EXPECT_EQ(shown(), "b.dds b.dds");
    platform::testing::advanceTestClock(0.05);
    EXPECT_EQ(shown(), "b.dds b.dds");
    // 0.05 + 0.051 = 0.101 s, which is past the period, so the frame moves from b to font.
    platform::testing::advanceTestClock(0.051);
    EXPECT_EQ(shown(), "font.dds font.dds");
    // A long pause still takes one step, wrapping to the first frame.
    platform::testing::advanceTestClock(5);
    EXPECT_EQ(shown(), "a.dds a.dds");
    EXPECT_EQ(anim.currentFrame(), 0);
    // No time has passed since the last step, so drawing again keeps frame 0.
    EXPECT_EQ(shown(), "a.dds a.dds");
}

TEST_F(AnimatedImages, WithoutRateOrFramesNothingMoves) {
    gui::SAnimatedImageParams still = threeFrames(0);
    gui::AnimatedImage anim(dc.get(), dc.get(), still);
    // At 0 frames per second even 100 s moves nothing, and the first draw takes no step either, so
    // frame 0 (a) stays on show.
    platform::testing::advanceTestClock(100);
    EXPECT_EQ(shown(), "a.dds a.dds");
    // Hidden so that the next frame holds only the empty image's quads.
    anim.setVisible(false);

    gui::SAnimatedImageParams none;
    none.framesPerSecond = 10;
    gui::AnimatedImage empty(dc.get(), dc.get(), none);
    // With no frames, nothing at all is drawn.
    EXPECT_EQ(shown(), "");
}

TEST_F(AnimatedImages, ParametersOwnDeepCopiesOfTheirFrames) {
    gui::SAnimatedImageParams params = threeFrames(5);
    // The copy constructor gives the copy its own frame objects, so editing the source's first
    // frame leaves the copy at a.dds.
    gui::SAnimatedImageParams copy(params);
    params.frameArray.front()->texture = "changed";
    EXPECT_EQ(copy.frameArray.front()->texture, "a.dds");
    copy = params;
    EXPECT_EQ(copy.frameArray.front()->texture, "changed");
    // Assignment copies the contents, but still into frame objects distinct from the source's.
    EXPECT_NE(copy.frameArray.front(), params.frameArray.front());
    // A null frame is not added, so the count stays at 3.
    copy.addFrame(nullptr);
    EXPECT_EQ(copy.frameArray.size(), 3u);
}

class CurrentChoice : public CAbstractNotifier<CSelectionObserver> {
public:
    // Each listener hears onSelect when notify runs. The picture below re-reads its description at
    // that moment.
    void notifyListener(CSelectionObserver & o) override { o.onSelect(); }
};

TEST_F(Pictures, DynamicPictureFollowsItsDescriptionAtEachNotification) {
    gui::ImageDesc source;
    gui::SDynamicContentPictureParams params;
    params.rect = Rect(30, 40, 20, 10);
    // Keeps a reference to source. The source starts without a texture, so there is no picture and
    // no quad yet.
    gui::DynamicContentPicture picture(dc.get(), dc.get(), source, params);
    CurrentChoice choice;
    choice.addListener(picture);
    EXPECT_EQ(picture.picture(), nullptr);
    EXPECT_TRUE(drawFrame().empty());

    source = gui::ImageDesc(Rect(0, 0, 16, 16), "a.dds");
    EXPECT_TRUE(drawFrame().empty());  // not before the notification
    choice.notify();
    std::vector<Quad> quads = drawFrame();
    ASSERT_EQ(quads.size(), 2u);  // by itself and as a child
    EXPECT_EQ(quads[0].texture, textureNamed("a.dds"));
    // The picture takes the rect from its parameters, not the 16 by 16 rect of the image.
    EXPECT_EQ(quads[0].rect, Rect(30, 40, 20, 10));

    // Once notified, an emptied texture drops the picture again.
    source.texture.clear();
    choice.notify();
    EXPECT_EQ(picture.picture(), nullptr);
    EXPECT_TRUE(drawFrame().empty());
}

}  // namespace
