// The widgets' parameter records as scripts fill them (module "ui"), and
// widgets built from what a script filled.
#include "support/widget_lua.h"

#include "engine/gui/widgets/Button.h"

#include <gtest/gtest.h>

namespace {

using gui::Rect;
using widgettest::WidgetLuaTest;

using WidgetRecords = WidgetLuaTest;

TEST_F(WidgetRecords, TextControlParamsDefaultsAndRect) {
    // A fresh record has a zero rect; the field takes a gui.Rect and reads back the same both in
    // Lua and in C++.
    EXPECT_EQ(value<gui::STextControlParams>("ui.TextControlParams()").rect, Rect(0, 0, 0, 0));
    run("p = ui.TextControlParams() p.rect = gui.Rect(1, 2, 3, 4)");
    EXPECT_EQ(value<int>("p.rect.w"), 3);
    EXPECT_EQ(value<gui::STextControlParams>("p").rect, Rect(1, 2, 3, 4));
}

TEST_F(WidgetRecords, ScrollTextControlParamsEditTheirButtonsInPlace) {
    run(R"(
        s = ui.ScrollTextControlParams()
        s.rect = gui.Rect(10, 10, 40, 55)
        s.upBtn.rect = gui.Rect(60, 10, 10, 10)
        s.upBtn.images.still = gui.Image(gui.Rect(0, 0, 8, 8), 'a.dds')
        s.downBtn.rect = gui.Rect(60, 55, 10, 10)
    )");
    // Read through a pointer to the record the script edited.
    gui::SScrollTextControlParams const & params = *value<gui::SScrollTextControlParams *>("s");
    EXPECT_EQ(params.rect, Rect(10, 10, 40, 55));
    EXPECT_EQ(params.upBtn->rect, Rect(60, 10, 10, 10));
    EXPECT_EQ(params.upBtn->images->still.texture, "a.dds");
    EXPECT_EQ(params.downBtn->rect, Rect(60, 55, 10, 10));
    // The down button's still image was never set, so its texture is empty.
    EXPECT_EQ(params.downBtn->images->still.texture, "");
    // A scroll text record is a text control record too.
    EXPECT_EQ(value<gui::STextControlParams>("s").rect, Rect(10, 10, 40, 55));
    // A fresh record's up button starts with a zero rect.
    EXPECT_EQ(value<int>("ui.ScrollTextControlParams().upBtn.rect.w"), 0);

    std::wstring const text = L"w00 w01 w02";
    // Built from what the script filled: the control takes the record's rect, and its up button
    // the rect set for it.
    gui::ScrollTextControl control(dc.get(), dc.get(), text, params, gui::DataContext::font_menu);
    EXPECT_EQ(control.rect(), Rect(10, 10, 40, 55));
    EXPECT_EQ(control.getUpButton()->rect(), Rect(60, 10, 10, 10));
    dc->draw();
    // Only the up button has a texture, so a.dds is the one image drawn.
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"a.dds"});
}

}  // namespace
