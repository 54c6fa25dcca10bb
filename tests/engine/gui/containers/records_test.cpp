// The parameter records of the pictures, scroll widgets, bars and grids as
// scripts fill them (module "ui"): defaults, nested records edited in place,
// and widgets built from what a script filled.
#include "support/container_fixture.h"

#include "engine/gui/widgets/AnimatedImage.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/DynamicContentPicture.h"
#include "engine/gui/widgets/GridWindow.h"
#include "engine/gui/widgets/PassiveSelectionScrollWindow.h"
#include "engine/gui/widgets/ScrollCounter.h"

#include <gtest/gtest.h>

namespace {

using gui::Rect;
using guitest::ContainerTest;

using Records = ContainerTest;

// run executes a script in the module's environment, and value<T> reads back what an expression in
// that script evaluates to.
TEST_F(Records, DefaultsOfEveryRecord) {
    run(R"(
        anim = ui.AnimatedImageParams()
        pic = ui.DynamicContentPictureParams()
        counter = ui.ScrollCounterParams()
        page = ui.ScrollWindowParams()
        sel = ui.SelectionScrollWindowParams()
        passive = ui.SPassiveSelectionScrollWindowParams()
        bar = ui.ScrollBar()
        grid = ui.GridWindow()
    )");
    // Records are read back as pointers to the objects the script made.
    auto const & anim = *value<gui::SAnimatedImageParams *>("anim");
    EXPECT_EQ(anim.rect, Rect());
    EXPECT_EQ(anim.framesPerSecond, 0.0f);
    EXPECT_TRUE(anim.frameArray.empty());
    EXPECT_EQ(value<gui::SDynamicContentPictureParams>("pic").rect, Rect());

    auto const & counter = *value<gui::SScrollCounterParams *>("counter");
    EXPECT_EQ(counter.initialVal, 0);
    EXPECT_EQ(counter.rect, Rect());
    // Nested records are reached by dotted paths. Each rect and texture in them starts at 0 or
    // empty.
    EXPECT_EQ(value<int>("counter.leftBtn.rect.w"), 0);
    EXPECT_EQ(value<std::string>("counter.rightBtn.images.still.texture"), "");
    EXPECT_EQ(value<int>("counter.counterPlace.rect.h"), 0);

    // A scroll window page starts with one row, one column and no posArray table.
    EXPECT_EQ(value<int>("page.rowCount"), 1);
    EXPECT_EQ(value<int>("page.colCount"), 1);
    EXPECT_EQ(value<bool>("page.posArray == nil"), true);
    // Derived records keep their bases' members and defaults.
    EXPECT_EQ(value<int>("sel.rowCount"), 1);
    EXPECT_EQ(value<int>("sel.selectionMarker.rect.w"), 0);
    EXPECT_EQ(value<int>("passive.colCount"), 1);
    EXPECT_EQ(value<std::string>("passive.passiveSelectionMarker.images.still.texture"), "");
    EXPECT_EQ(value<std::string>("passive.selectionMarker.images.still.texture"), "");

    auto const & bar = *value<gui::SScrollBarParams *>("bar");
    EXPECT_FALSE(bar.horizontal);
    EXPECT_FALSE(bar.enabled);
    EXPECT_EQ(bar.slider.texture, "");
    // A scroll bar's increment button starts with a repeat delay of 5000.
    EXPECT_EQ(value<int>("bar.incBtn.repeatDelay"), 5000);
    EXPECT_FALSE(value<bool>("grid.verticalBar.enabled"));
    EXPECT_EQ(value<int>("grid.rect.w"), 0);
}

TEST_F(Records, NestedRecordsAreEditedInPlace) {
    run(R"(
        counter = ui.ScrollCounterParams()
        counter.leftBtn.rect = gui.Rect(1, 2, 3, 4)
        counter.leftBtn.images.over = gui.Image(gui.Rect(0, 0, 8, 8), 'a.dds')
        counter.counterPlace.rect = gui.Rect(5, 6, 7, 8)
        sel = ui.SelectionScrollWindowParams()
        sel.selectionMarker.images.still = gui.Image('marker')
        sel.leftBtn.rect = gui.Rect(9, 9, 9, 9)
        passive = ui.SPassiveSelectionScrollWindowParams()
        passive.passiveSelectionMarker.rect = gui.Rect(4, 4, 4, 4)
        grid = ui.GridWindow()
        grid.verticalBar.enabled = true
        grid.verticalBar.incBtn.rect = gui.Rect(1, 1, 2, 2)
        grid.horizontalBar.slider = gui.Image(gui.Rect(0, 0, 4, 4), 'b.dds')
    )");
    auto const & counter = *value<gui::SScrollCounterParams *>("counter");
    // The script's writes through nested paths show up in the record that the script variable
    // holds, reached here through the leftBtn and images pointers.
    EXPECT_EQ(counter.leftBtn->rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(counter.leftBtn->images->over.texture, "a.dds");
    EXPECT_EQ(counter.counterPlace->rect, Rect(5, 6, 7, 8));
    auto const & sel = *value<gui::SSelectionScrollWindowParams *>("sel");
    // An image made from a texture name alone has a rect width of -1.
    EXPECT_EQ(sel.selectionMarker->images->still.rect.w, -1);
    EXPECT_EQ(sel.leftBtn->rect, Rect(9, 9, 9, 9));
    EXPECT_EQ(value<gui::SPassiveSelectionScrollWindowParams *>("passive")->passiveSelectionMarker.rect,
              Rect(4, 4, 4, 4));
    auto const & grid = *value<gui::SGridWindowParams *>("grid");
    // The grid's bars are members reached with a dot rather than through a pointer, and the
    // script's edits to them land in place.
    EXPECT_TRUE(grid.verticalBar.enabled);
    EXPECT_EQ(grid.verticalBar.incBtn.rect, Rect(1, 1, 2, 2));
    EXPECT_EQ(grid.horizontalBar.slider.texture, "b.dds");

    // Copies take their own nested records.
    gui::SScrollCounterParams copy = counter;
    copy.leftBtn->rect = Rect();
    EXPECT_EQ(counter.leftBtn->rect, Rect(1, 2, 3, 4));
}

TEST_F(Records, FramesOfAnAnimatedImage) {
    run(R"(
        anim = ui.AnimatedImageParams()
        anim:addFrame(gui.Image(gui.Rect(0, 0, 8, 8), 'a.dds'))
        anim:addFrame(gui.Image('atlas_frame'))
        anim.framesPerSecond = 12.5
        anim.rect = gui.Rect(3, 4, 16, 16)
        n = #anim.frameArray
        second = anim.frameArray[2].texture
    )");
    // The # length counts both added frames. Lua indexes from 1, so frameArray[2] is the second
    // frame.
    EXPECT_EQ(value<int>("n"), 2);
    EXPECT_EQ(value<std::string>("second"), "atlas_frame");
    auto const & anim = *value<gui::SAnimatedImageParams *>("anim");
    EXPECT_EQ(anim.framesPerSecond, 12.5f);
    ASSERT_EQ(anim.frameArray.size(), 2u);
    EXPECT_EQ(anim.frameArray.front()->texture, "a.dds");

    // A table replaces the frames; anything but images in it is an error.
    run("anim.frameArray = { gui.Image(gui.Rect(0, 0, 4, 4), 'b.dds') }");
    ASSERT_EQ(anim.frameArray.size(), 1u);
    EXPECT_EQ(anim.frameArray.front()->texture, "b.dds");
    EXPECT_THROW(run("anim.frameArray = { 5 }"), std::runtime_error);
    // After the failed assignment, the single frame from before is still there.
    EXPECT_EQ(anim.frameArray.size(), 1u);

    // An animated image built from the scripted record takes its rect and frame count from it.
    gui::AnimatedImage image(dc.get(), dc.get(), *value<gui::SAnimatedImageParams *>("anim"));
    EXPECT_EQ(image.rect(), Rect(3, 4, 16, 16));
    EXPECT_EQ(image.frameCount(), 1);
}

TEST_F(Records, WidgetsFromScriptedRecords) {
    run(R"(
        page = ui.SPassiveSelectionScrollWindowParams()
        page.rect = gui.Rect(0, 0, 200, 100)
        page.rowCount = 1
        page.colCount = 2
        page.leftBtn.rect = gui.Rect(10, 10, 10, 10)
        page.rightBtn.rect = gui.Rect(30, 10, 10, 10)
        page.rightBtn.images.still = gui.Image(gui.Rect(0, 0, 8, 8), 'a.dds')
        page.posArray = { gui.Rect(50, 10, 16, 16), gui.Rect(70, 10, 16, 16) }
        page.selectionMarker.images.still = gui.Image(gui.Rect(0, 0, 8, 8), 'b.dds')
        pic = ui.DynamicContentPictureParams()
        pic.rect = gui.Rect(100, 50, 20, 20)
    )");
    // The window takes its cells from posArray, one per table entry, and its right button's rect
    // from rightBtn.
    gui::PassiveSelectionScrollWindow window(dc.get(), dc.get(), *value<gui::SPassiveSelectionScrollWindowParams *>("page"),
                                             false);
    EXPECT_EQ(window.cells(), (std::vector<Rect>{Rect(50, 10, 16, 16), Rect(70, 10, 16, 16)}));
    EXPECT_EQ(window.rightButtonWindow().rect(), Rect(30, 10, 10, 10));
    gui::ImageDesc source;
    gui::DynamicContentPicture picture(dc.get(), dc.get(), source, *value<gui::SDynamicContentPictureParams *>("pic"));
    // The picture's rect comes from pic.rect.
    EXPECT_EQ(picture.rect(), Rect(100, 50, 20, 20));
}

}  // namespace
