// The multi-button dialog: buttons from a script's table paired with the
// game's listeners, the panel under them, showing and hiding, and what a
// bad table gives.
#include "support/widget_lua.h"

#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/MultibuttonDialog.h"

#include <gtest/gtest.h>

namespace {

using gui::MultibuttonDialog;
using gui::Point;
using gui::Rect;
using gui::SMultibuttonDialogParams;
using widgettest::Calls;
using widgettest::WidgetLuaTest;

// Notes the calls of the hook that follows each button's listener.
class NotingDialog : public MultibuttonDialog {
public:
    using MultibuttonDialog::MultibuttonDialog;
    // Each (buttons, index) pair the hook got, in order.
    std::vector<std::pair<int, int>> pressed;

protected:
    void onButtonPressed(int buttons, int index) override { pressed.emplace_back(buttons, index); }
};

class Dialogs : public WidgetLuaTest {
protected:
    // A panel of a.dds at (100, 50), and three buttons of b.dds in a row.
    SMultibuttonDialogParams params(std::string const & buttonArray = "") {
        // The script defines button(x) for an entry at (x, 10) inside the dialog, 30 by 20, with a
        // still image and shortcut 'y', and builds the record in global d. The given text is
        // pasted as Lua source after "d.buttonArray =", so any expression, nil included, can
        // become the array.
        run(R"(
            function button(x)
                local b = ui._uic_UICTristateButton()
                b.rect = gui.Rect(x, 10, 30, 20)
                b.images.still = gui.Image(gui.Rect(0, 0, 8, 8), 'b.dds')
                b.shortcut = 'y'
                return b
            end
            d = ui.MultibuttonDialogParams()
            d.rect = gui.Rect(100, 50, 120, 40)
            d.panelImage = gui.Image(gui.Rect(0, 0, 16, 16), 'a.dds')
            d.buttonArray = )" + (buttonArray.empty() ? std::string("{ button(0), button(40), button(80) }") : buttonArray));
        // Reads back the record the script left in d.
        return value<SMultibuttonDialogParams>("d");
    }
    // Appends one target per Calls to `targets` and returns pointers to every target in it,
    // including those from earlier calls; a std::list keeps those pointers valid as more are
    // appended.
    std::list<gui::Target1<int> *> listenersOf(std::vector<Calls> & calls) {
        for (Calls & c : calls) targets.push_back(c.target());
        std::list<gui::Target1<int> *> list;
        for (auto & t : targets) list.push_back(&t);
        return list;
    }
    std::list<gui::Target1<int>> targets;
};

TEST_F(Dialogs, RecordDefaults) {
    // A fresh record has a zero rect, an empty panel image and no array; a table can then be
    // stored in it.
    auto const fresh = value<SMultibuttonDialogParams>("ui.MultibuttonDialogParams()");
    EXPECT_EQ(fresh.rect, Rect(0, 0, 0, 0));
    EXPECT_EQ(fresh.panelImage, gui::ImageDesc());
    EXPECT_TRUE(value<bool>("ui.MultibuttonDialogParams().buttonArray == nil"));
    run("t = ui.MultibuttonDialogParams() t.buttonArray = { 1, 2 }");
    EXPECT_EQ(value<int>("#t.buttonArray"), 2);
}

TEST_F(Dialogs, ButtonsAsManyAsEntriesAndListenersBoth) {
    std::vector<Calls> calls(2);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params();
    NotingDialog dialog(dc.get(), dc.get(), listeners, p);
    listeners.clear();  // the buttons keep copies
    // Two listeners and three entries give two buttons.
    ASSERT_EQ(dialog.getButtons().size(), 2u);
    EXPECT_EQ(dialog.getPanel()->rect(), Rect(100, 50, 120, 40));
    // Entry rects are offsets from the dialog's corner: the first entry at (0, 10) lands at (100,
    // 60).
    EXPECT_EQ(dialog.getButtons().front()->rect(), Rect(100, 60, 30, 20));
    EXPECT_EQ(dialog.getButtons().back()->rect(), Rect(140, 60, 30, 20));

    // A press with bit 2 on the second button: its listener and the hook both get the release's
    // bits 0, and the hook gets index 1.
    click(Point(145, 65), 2);
    EXPECT_TRUE(calls[0].got.empty());
    EXPECT_EQ(calls[1].got, std::vector<int>{0});
    click(Point(105, 65));
    EXPECT_EQ(calls[0].got, std::vector<int>{0});
    EXPECT_EQ(dialog.pressed, (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}}));
    click(Point(185, 65));  // where a third entry would have been
    EXPECT_EQ(dialog.pressed.size(), 2u);
    dc->processKeyboard('Y');  // the entries' shortcuts are not used
    EXPECT_EQ(dialog.pressed.size(), 2u);
}

TEST_F(Dialogs, EntriesBeyondTheListenersAndListenersBeyondTheEntries) {
    std::vector<Calls> calls(5);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params();
    MultibuttonDialog dialog(dc.get(), dc.get(), listeners, p);
    // Five listeners and three entries: the extra listeners get no button.
    EXPECT_EQ(dialog.getButtons().size(), 3u);
    // An array that is no table, or is empty, gives no buttons but still a panel.
    for (char const * table : {"nil", "{}", "42", "'text'"}) {
        SCOPED_TRACE(table);
        SMultibuttonDialogParams q = params(table);
        MultibuttonDialog empty(dc.get(), dc.get(), listeners, q);
        EXPECT_TRUE(empty.getButtons().empty());
        EXPECT_NE(empty.getPanel(), nullptr);
    }
    SMultibuttonDialogParams unset;  // filled in C++ only
    MultibuttonDialog none(dc.get(), dc.get(), listeners, unset);
    EXPECT_TRUE(none.getButtons().empty());
}

TEST_F(Dialogs, EntryThatIsNoButtonRecordIsAnError) {
    std::vector<Calls> calls(3);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params("{ button(0), gui.Rect(1, 2, 3, 4) }");
    try {
        MultibuttonDialog dialog(dc.get(), dc.get(), listeners, p);
        FAIL() << "no error";
    } catch (std::invalid_argument const & e) {
        // The error counts entries from 1 and names the second one.
        EXPECT_NE(std::string(e.what()).find("entry 2"), std::string::npos) << e.what();
    }
    dc->draw();  // nothing of the dialog is left
    EXPECT_TRUE(drawnImages().empty());
}

TEST_F(Dialogs, PanelDrawnUnderTheButtonsOnceEach) {
    std::vector<Calls> calls(3);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params();
    MultibuttonDialog dialog(dc.get(), dc.get(), listeners, p);
    dc->draw();
    std::vector<guitest::GuiDraw> const frame = flushFrame();
    ASSERT_EQ(frame.size(), 2u);  // the panel, then the three buttons in one batch
    EXPECT_EQ(frame[0].texture, textureNamed("a.dds"));
    // Two primitives for the panel and six for the three buttons, two each.
    EXPECT_EQ(frame[0].primitives, 2u);
    EXPECT_TRUE(frame[0].alphaBlend);
    EXPECT_EQ(frame[1].texture, textureNamed("b.dds"));
    EXPECT_EQ(frame[1].primitives, 6u);
    EXPECT_TRUE(frame[1].alphaBlend);
}

TEST_F(Dialogs, HidingHidesThePanelAndEveryButton) {
    std::vector<Calls> calls(3);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params();
    MultibuttonDialog dialog(dc.get(), dc.get(), listeners, p);
    dialog.setVisible(false);
    EXPECT_FALSE(dialog.visible());
    EXPECT_FALSE(dialog.getPanel()->visible());
    for (gui::Button * b : dialog.getButtons()) EXPECT_FALSE(b->visible());
    dc->draw();
    EXPECT_TRUE(drawnImages().empty());
    // A click on a hidden button reaches no listener.
    click(Point(105, 65));
    EXPECT_TRUE(calls[0].got.empty());
    dialog.setVisible(true);
    for (gui::Button * b : dialog.getButtons()) EXPECT_TRUE(b->visible());
    // drawnImages reports nothing until the next draw; then the panel and the three buttons are
    // drawn again.
    EXPECT_EQ(drawnImages().size(), 0u);
    dc->draw();
    EXPECT_EQ(drawnImages().size(), 4u);
}

TEST_F(Dialogs, HeldButtonRepeatsAndAListenerMayCloseTheDialog) {
    std::vector<Calls> calls(1);
    auto listeners = listenersOf(calls);
    SMultibuttonDialogParams p = params();
    auto dialog = std::make_unique<MultibuttonDialog>(dc.get(), dc.get(), listeners, p);
    // Pressed at 0 ms: repeats at 700 and 900 each pass bits 1, and the release adds the click.
    mouse(Point(105, 65), 1);
    advance(900);
    EXPECT_EQ(calls[0].got, (std::vector<int>{1, 1}));
    mouse(Point(105, 65), 0);
    EXPECT_EQ(calls[0].got.size(), 3u);

    // The first target is swapped for one that frees the dialog; the old dialog is unaffected, as
    // its buttons hold copies.
    targets.front() = gui::Target1<int>([&](int) { dialog.reset(); });
    // This call appends another target and lists them all, so the list is cut to one entry and
    // pointed at the closing target.
    auto closing = listenersOf(calls);
    closing.resize(1);
    closing.front() = &targets.front();
    // The old dialog is freed when the new one is assigned.
    dialog = std::make_unique<MultibuttonDialog>(dc.get(), dc.get(), closing, p);
    click(Point(105, 65));
    // The listener freed the dialog during its own button's click, and the draw after must not
    // touch it.
    EXPECT_EQ(dialog, nullptr);
    dc->draw();
}

}  // namespace
