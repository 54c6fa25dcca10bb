// A small interface as a game builds it: described by a script, built from
// the script's records, fed by the window procedure from posted mouse and
// key messages, and read back through its callbacks, its texts and the
// frame's draws.
#include "support/container_fixture.h"

#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ButtonAdvanced.h"
#include "engine/gui/widgets/CheckBox.h"
#include "engine/gui/widgets/EditBox.h"
#include "engine/gui/widgets/MultibuttonDialog.h"
#include "engine/gui/widgets/ScrollBar.h"
#include "engine/gui/widgets/SelectionScrollWindow.h"
#include "engine/gui/widgets/TableWindow.h"
#include "engine/gui/widgets/TextButton.h"
#include "engine/gui/widgets/TextLabel.h"
#include "engine/text/LanguageTable.h"
#include "engine/text/StringTable.h"

#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using gui::Point;
using gui::Rect;
using guitest::ContainerTest;
namespace tt = platform::testing::text;

char const * const kInterface = R"(
    local function image(texture) return gui.Image(gui.Rect(0, 0, 8, 8), texture) end
    local function button(x, y, w, h)
        local b = ui._uic_UICTristateButton()
        b.rect = gui.Rect(x, y, w, h)
        b.images.still = image('b.dds')
        return b
    end

    demo = {}
    -- The dialog covers the screen; its buttons are OK and Cancel.
    demo.dialog = ui.MultibuttonDialogParams()
    demo.dialog.rect = gui.Rect(0, 0, 320, 240)
    demo.dialog.panelImage = image('default_texture.dds')
    demo.dialog.buttonArray = { button(200, 215, 50, 20), button(260, 215, 50, 20) }

    demo.agree = ui.Button(image('a.dds'), image('b.dds'), image('a.dds'), gui.Rect(10, 10, 16, 16))
    demo.agree.text = lng_res('demo_agree')
    demo.agree.shortcut = 'g'
    demo.name = ui.Button(image('a.dds'), image('b.dds'), image('a.dds'), gui.Rect(40, 10, 100, 20))
    demo.name.text = lng_res('demo_name')
    demo.nameLength = 4

    demo.choices = ui.SelectionScrollWindowParams()
    demo.choices.rect = gui.Rect(10, 40, 200, 40)
    demo.choices.colCount = 3
    demo.choices.leftBtn.rect = gui.Rect(10, 50, 10, 10)
    demo.choices.leftBtn.images.still = image('a.dds')
    demo.choices.rightBtn.rect = gui.Rect(190, 50, 10, 10)
    demo.choices.rightBtn.images.still = image('a.dds')
    demo.choices.posArray = { gui.Rect(30, 45, 40, 30), gui.Rect(80, 45, 40, 30), gui.Rect(130, 45, 40, 30) }
    demo.choices.selectionMarker.images.still = image('font.dds')
    demo.choiceNames = { 'A', 'B', 'C', 'D', 'E' }

    demo.bar = ui.ScrollBar()
    demo.bar.enabled = true
    demo.bar.rect = gui.Rect(290, 90, 20, 100)
    demo.bar.slider = image('b.dds')
    demo.bar.decBtn = ui.Button(image('a.dds'), gui.Rect(290, 80, 20, 10))
    demo.bar.incBtn = ui.Button(image('a.dds'), gui.Rect(290, 190, 20, 10))

    -- Twenty rows of ten pixels in a table a hundred high.
    demo.table = gui.Rect(10, 90, 270, 100)
    demo.rows = {}
    for i = 1, 20 do demo.rows[i] = 'row ' .. (i - 1) end
)";

// What the game keeps of its interface, and what its callbacks heard.
struct Demo {
    std::unique_ptr<gui::MultibuttonDialog> dialog;
    std::unique_ptr<gui::CheckBox> agree;
    std::unique_ptr<gui::EditBox> name;
    std::unique_ptr<gui::SelectionScrollWindow> choices;
    std::unique_ptr<gui::ScrollBar> bar;
    std::unique_ptr<gui::TableWindow> table;
    std::list<gui::Target1<int>> dialogTargets;
    std::vector<std::string> heard;
};

// The game's window procedure hands input to the interface in its window's
// user data.
LRESULT CALLBACK gameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto * dc = reinterpret_cast<gui::DataContext *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!dc) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        dc->processMouse(Point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                         static_cast<int>(wParam & (MK_LBUTTON | MK_RBUTTON)));
        return 0;
    case WM_KEYDOWN:
        dc->processKeyboard(static_cast<int>(wParam));
        return 0;
    case WM_CHAR:
        dc->keyPressed(static_cast<int>(wParam), static_cast<wchar_t>(wParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

class Demonstration : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        WNDCLASSA c = {};
        c.lpfnWndProc = &gameProc;
        c.lpszClassName = "DemoGame";
        ASSERT_NE(RegisterClassA(&c), 0);
        window = CreateWindowExA(0, "DemoGame", "demo", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dc.get()));
    }
    void TearDown() override {
        DestroyWindow(window);
        UnregisterClassA("DemoGame", nullptr);
        demo.reset();
        global::get_string_table().clearMessages();
        ContainerTest::TearDown();
    }

    // The interface from the script's records, as the game wires it up; its
    // labels come from the language table.
    void build() {
        std::istringstream language("\xEF\xBB\xBF" "demo_agree = Agree\ndemo_name = Name\n");
        global::get_string_table().read(language);
        run(kInterface);
        demo = std::make_unique<Demo>();
        Demo & d = *demo;
        for (char const * name : {"ok", "cancel"})
            d.dialogTargets.push_back(gui::Target1<int>([this, name](int) {
                demo->heard.push_back(name);
                demo->dialog->setVisible(false);
                dc->popModal();
            }));
        std::list<gui::Target1<int> *> listeners;
        for (auto & t : d.dialogTargets) listeners.push_back(&t);
        auto dialogParams = value<gui::SMultibuttonDialogParams>("demo.dialog");
        d.dialog = std::make_unique<gui::MultibuttonDialog>(dc.get(), dc.get(), listeners, dialogParams);
        gui::Window * const dialog = d.dialog.get();

        auto const agree = value<ui::UIButton>("demo.agree");
        d.agree = std::make_unique<gui::CheckBox>(dialog, agree.rect, *dc, agree, true, true);
        d.agree->setShortcut(gui::shortcutKeyCode(agree.shortcut));
        d.agree->registerOnCheckListener(gui::Target1<int>([this](int on) {
            demo->heard.push_back("agree " + std::to_string(on));
        }));

        auto const name = value<ui::UIButton>("demo.name");
        d.name = std::make_unique<gui::EditBox>(dialog, name.rect, *dc, name, value<int>("demo.nameLength"), true);
        d.name->registerOnFinishedListener(gui::Target1<int>([this](int) {
            std::wstring const & text = demo->name->getText();
            demo->heard.push_back("name " + std::string(text.begin(), text.end()));
        }));

        auto & choiceParams = *value<gui::SSelectionScrollWindowParams *>("demo.choices");
        d.choices = std::make_unique<gui::SelectionScrollWindow>(dialog, dc.get(), choiceParams, true);
        gui::Image const still = image("b.dds");
        for (luabind::iterator it(eval("demo.choiceNames")), end; it != end; ++it) {
            std::string const text = luabind::object_cast<std::string>(*it);
            std::wstring const caption(text.begin(), text.end());
            auto * element = new gui::TextButton(d.choices.get(), Rect(0, 0, 40, 30), *dc, gui::DataContext::font_menu,
                                                 still, gui::Image(), gui::Image(), caption, caption, caption,
                                                 false, false);
            element->registerOnClickListener(gui::Target1<int>([this, text](int) {
                demo->heard.push_back("choice " + text);
            }));
            d.choices->addElement(element);
        }

        d.table = std::make_unique<gui::TableWindow>(dialog, dc.get(), value<Rect>("demo.table"));
        gui::Font const & font = *dc->getFont(gui::DataContext::font_menu);
        for (luabind::iterator it(eval("demo.rows")), end; it != end; ++it) {
            std::string const text = luabind::object_cast<std::string>(*it);
            d.table->addElement(new gui::TextLabel(nullptr, std::wstring(text.begin(), text.end()), Rect(0, 0, 60, 10),
                                                   font, gui::Color(1, 1, 1, 1)),
                                -1);
        }

        auto barParams = value<gui::SScrollBarParams>("demo.bar");
        d.bar = std::make_unique<gui::ScrollBar>(dialog, dc.get(), barParams);
        d.bar->setStep(10);
        d.bar->setSize(static_cast<float>(d.table->gridSize().y - d.table->rect().h));
        d.bar->registerOnChangeListener(gui::Target2<float, float>([this](float v, float size) {
            demo->table->scroll(0, size > 0 ? v / size : 0);
        }));
        dc->pushModal(dialog);
    }

    // Input as the system queues it, then one turn of the game's loop:
    // the queue dispatched and the interface clock moved on.
    void post(UINT message, WPARAM wParam, LPARAM lParam = 0) { PostMessageA(window, message, wParam, lParam); }
    void click(Point const & p) {
        post(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        post(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        turn();
    }
    void type(std::wstring const & keys) {
        for (wchar_t k : keys) post(WM_CHAR, k);
        turn();
    }
    void turn() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        dc->update(20);
        // Past the double-click time, so that each click stands alone.
        advance(1000, 100);
    }

    // One frame: its quads, its bitmap-font lines and the TrueType texts.
    struct Frame {
        std::vector<guitest::Quad> quads;
        std::vector<DrawnLine> lines;
        std::vector<std::wstring> texts;
        std::vector<RECT> clipped;  // the scissor rectangles of clipped draws

        // The characters drawn at a height, each once, in drawing order
        // (the page's elements draw themselves, then again as children).
        std::string captions(int y) const {
            std::string text;
            for (DrawnLine const & l : lines)
                if (l.y == y)
                    for (wchar_t c : l.text)
                        if (text.find(static_cast<char>(c)) == std::string::npos) text += static_cast<char>(c);
            return text;
        }
        bool hasText(std::wstring const & text) const {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        }
        std::vector<Rect> rectsOf(IDirect3DBaseTexture9 * texture) const {
            std::vector<Rect> rects;
            for (guitest::Quad const & q : quads)
                if (q.texture == texture) rects.push_back(q.rect);
            return rects;
        }
        // The selection marker shares its texture with the glyphs; it is the
        // quad of a cell's size.
        Rect marker(IDirect3DBaseTexture9 * texture) const {
            for (Rect const & r : rectsOf(texture))
                if (r.w == 40) return r;
            return Rect();
        }
    };
    Frame frame() {
        tt::clearDrawTextCalls();
        dc->draw();
        std::vector<guitest::GuiDraw> const draws = flushFrame();
        Frame f{guitest::quadsOf(draws), drawnText(draws), {}, {}};
        for (guitest::GuiDraw const & draw : draws)
            if (draw.scissorTest) f.clipped.push_back(draw.scissor);
        for (tt::DrawTextCall const & call : drawnTexts()) {
            // The label's text after its font and colour tags.
            std::size_t const tagEnd = call.text.rfind(L'>');
            f.texts.push_back(tagEnd == std::wstring::npos ? call.text : call.text.substr(tagEnd + 1));
        }
        return f;
    }

    // The table's rows inside its rectangle, top to bottom (a row scrolled
    // just out above is drawn too, clipped away).
    static std::vector<std::string> tableRows(Frame const & f) {
        std::vector<std::string> rows;
        for (DrawnLine const & l : f.lines)
            if (l.x == 10 && l.y >= 90 && l.y + 10 <= 190) rows.push_back(std::string(l.text.begin(), l.text.end()));
        return rows;
    }

    HWND window = nullptr;
    std::unique_ptr<Demo> demo;
};

TEST_F(Demonstration, ScriptedDialogDrivenByPostedInput) {
    build();
    Demo & d = *demo;
    Frame first = frame();
    // The panel under everything, the dialog's two buttons, the labels of the
    // check box and the edit box, the choices' page and the table's top rows.
    ASSERT_FALSE(first.quads.empty());
    EXPECT_EQ(first.quads.front().texture, textureNamed("default_texture.dds"));
    EXPECT_EQ(first.quads.front().rect, Rect(0, 0, 320, 240));
    std::vector<Rect> const buttons = first.rectsOf(textureNamed("b.dds"));
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), Rect(200, 215, 50, 20)), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), Rect(260, 215, 50, 20)), buttons.end());
    EXPECT_TRUE(first.hasText(L"Agree"));
    EXPECT_TRUE(first.hasText(L"Name"));
    EXPECT_EQ(first.captions(55), "ABC");
    std::vector<std::string> rows = tableRows(first);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "row 0");
    EXPECT_EQ(rows.back(), "row 9");
    // The table, and only the table, draws clipped to its rectangle.
    ASSERT_FALSE(first.clipped.empty());
    for (RECT const & r : first.clipped)
        EXPECT_EQ(Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), Rect(10, 90, 270, 100));

    // The check box by a click and by its shortcut key.
    click(Point(15, 15));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_click"});
    post(WM_KEYDOWN, 'G');
    turn();
    EXPECT_EQ(d.heard, (std::vector<std::string>{"agree 1", "agree 0"}));
    d.heard.clear();

    // The edit box takes characters once clicked, up to its length, and
    // reports Enter.
    type(L"xy");
    EXPECT_EQ(d.name->getText(), L"");
    click(Point(60, 20));
    type(L"Bobby\b\r");
    EXPECT_EQ(d.name->getText(), L"Bob");
    EXPECT_EQ(d.heard, std::vector<std::string>{"name Bob"});
    EXPECT_TRUE(frame().hasText(L"Bob_"));
    d.heard.clear();

    // A choice selected by a click; the page steps on and the marker stays
    // with its element.
    click(Point(90, 50));
    EXPECT_EQ(d.choices->getSelected(), 1);
    EXPECT_EQ(d.heard, std::vector<std::string>{"choice B"});
    EXPECT_EQ(frame().marker(textureNamed("font.dds")), Rect(80, 45, 40, 30));
    click(Point(195, 55));
    EXPECT_EQ(d.choices->firstOnPage(), 1);
    Frame paged = frame();
    EXPECT_EQ(paged.captions(55), "BCD");
    EXPECT_EQ(paged.marker(textureNamed("font.dds")), Rect(30, 45, 40, 30));
    d.heard.clear();

    // Pressing half way down the bar scrolls the table half way: rows 5 to
    // 14 of the twenty show.
    click(Point(300, 140));
    EXPECT_FLOAT_EQ(d.bar->getValue(), 0.5f);
    rows = tableRows(frame());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "row 5");
    EXPECT_EQ(rows.back(), "row 14");
    // The increment button steps on by ten pixels, one row.
    click(Point(300, 195));
    EXPECT_FLOAT_EQ(d.bar->rawValue(), 60);
    EXPECT_EQ(tableRows(frame()).front(), "row 6");

    // OK closes the dialog: nothing of it is drawn, and input reaches none
    // of its widgets.
    click(Point(220, 220));
    EXPECT_EQ(d.heard, std::vector<std::string>{"ok"});
    EXPECT_TRUE(frame().quads.empty());
    click(Point(15, 15));
    click(Point(270, 220));
    EXPECT_EQ(d.heard, std::vector<std::string>{"ok"});
}

// After the registrations every class, record and constant that scripts use
// can be built by name.
TEST_F(Demonstration, ScriptsBuildEveryRegisteredName) {
    char const * const expressions[] = {
        "gui.Point(1, 2)", "gui.Rect(1, 2, 3, 4)", "gui.Color(0xFF00FF00)", "gui.ColorI(1, 2, 3, 4)",
        "gui.ColorPoint()", "gui.OnMouseClick()", "gui.Image('a')", "gui.TTFontDesc()", "gui.RadioGroup",
        "gui.Window", "gui.FontIds.font_messages", "FixedWidthFontParams('f')", "VariableWidthFontParams('f')",
        "FixedWidthFont('f')", "VariableWidthFont('f')", "ToolTipDesc()", "RectangleDesc()", "MouseCursors()",
        "MouseCursors.target_enemy", "MouseCursorDesc()", "Theme('t')", "RenderContexParams()",
        "ui.TextControlParams()", "ui.ScrollTextControlParams()", "ui.AnimatedImageParams()",
        "ui.DynamicContentPictureParams()", "ui.MultibuttonDialogParams()", "ui.ScrollCounterParams()",
        "ui.ScrollWindowParams()", "ui.SelectionScrollWindowParams()", "ui.SPassiveSelectionScrollWindowParams()",
        "ui.GridWindow()", "ui.ScrollBar()", "ui.Button()", "ui.ButtonStateModifier()",
    };
    for (char const * expression : expressions) {
        SCOPED_TRACE(expression);
        luabind::object built;
        ASSERT_NO_THROW(built = eval(expression));
        EXPECT_NE(luabind::type(built), LUA_TNIL);
    }
}

}  // namespace
