/*
 * Builds a dialog from Lua parameters. The button table is read into records first. The dialog
 * then takes its rectangle, a panel image that covers it, and one Button per record as a child of
 * the panel. Each button gets the game's listener and an internal one that reports the button's
 * index to onButtonPressed. The dialog owns the panel and the buttons and tears them down itself,
 * buttons first.
 */
#include "engine/gui/widgets/MultibuttonDialog.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/UIButton.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace gui {

namespace {

// Getter and setter behind the Lua property buttonArray; they read and replace the stored table as
// a whole.
luabind::object buttonArrayOf(SMultibuttonDialogParams const & params) { return params.buttonArray; }
void setButtonArray(SMultibuttonDialogParams & params, luabind::object const & table) { params.buttonArray = table; }

// The records of the table's entries, in its order, at most `limit`.
std::vector<ui::UICTristateButton> buttonRecords(luabind::object const & table, std::size_t limit) {
    std::vector<ui::UICTristateButton> records;
    // A record that never had a value has no Lua state to ask.
    if (!table.is_valid() || luabind::type(table) != LUA_TTABLE) return records;
    // Stops at the table's end or once `limit` records are read, so entries beyond the listener
    // count are never cast or checked.
    for (luabind::iterator it(table), end; it != end && records.size() < limit; ++it) {
        try {
            records.push_back(luabind::object_cast<ui::UICTristateButton>(*it));
        } catch (luabind::cast_failed const &) {
            // records.size() + 1 is the 1-based position of the failing entry, because every
            // earlier entry already became a record; a bad third entry reports entry 3.
            throw std::invalid_argument("gui::MultibuttonDialog: entry " + std::to_string(records.size() + 1) +
                                        " of buttonArray is not a button record");
        }
    }
    return records;
}

}  // namespace

SMultibuttonDialogParams::SMultibuttonDialogParams() = default;
SMultibuttonDialogParams::SMultibuttonDialogParams(SMultibuttonDialogParams const & other) = default;
SMultibuttonDialogParams & SMultibuttonDialogParams::operator=(SMultibuttonDialogParams const & other) = default;
SMultibuttonDialogParams::~SMultibuttonDialogParams() = default;

// Registers the params as ui.MultibuttonDialogParams: rect and panelImage as plain fields,
// buttonArray through the two accessors above.
void SMultibuttonDialogParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SMultibuttonDialogParams>("MultibuttonDialogParams")
            .def(constructor<>())
            .def_readwrite("rect", &SMultibuttonDialogParams::rect)
            .def_readwrite("panelImage", &SMultibuttonDialogParams::panelImage)
            .property("buttonArray", &buttonArrayOf, &setButtonArray)
    ];
}

MultibuttonDialog::MultibuttonDialog(Window * parent, DataContext * dc, std::list<Target1<int> *> & listeners,
                                     SMultibuttonDialogParams & params)
    : Window(parent, true), dataContext(dc) {
    // The table is read before any child exists, so a bad entry throws before the panel or any
    // button is made. With three listeners and five entries, only three buttons are made; with
    // five listeners and three entries, the last two listeners go unused.
    std::vector<ui::UICTristateButton> const records = buttonRecords(params.buttonArray, listeners.size());
    setRect(params.rect);
    RenderContext & rc = dc->getRenderContext();
    // The panel covers the dialog: its rectangle is the dialog's own.
    panel = std::make_unique<ImageRectangle>(this, Rect(0, 0, params.rect.w, params.rect.h),
                                             Image::fromDesc(params.panelImage, rc), true);
    auto listener = listeners.begin();
    for (std::size_t k = 0; k < records.size(); ++k, ++listener) {
        ui::UICTristateButton const & record = records[k];
        // Buttons are children of the panel, so record.rect is relative to the panel, which sits
        // at the dialog's origin.
        auto button = std::make_unique<Button>(panel.get(), record.rect, *dc, Image::fromDesc(record.images->still, rc),
                                               Image::fromDesc(record.images->over, rc),
                                               Image::fromDesc(record.images->pressed, rc), true, true);
        // A null listener pointer leaves the button without a game listener, but it still gets the
        // index callback below.
        if (*listener) button->registerOnClickListener(**listener);
        int const index = static_cast<int>(k);
        // The index is captured by value for each button; the lambda also holds this, which stays
        // valid because the dialog owns and destroys its buttons.
        button->registerOnClickListener(Target1<int>([this, index](int bits) { onButtonPressed(bits, index); }));
        buttons.push_back(std::move(button));
    }
}

MultibuttonDialog::~MultibuttonDialog() {
    // The buttons go before the panel they are children of.
    buttons.clear();
    panel.reset();
}

// Non-owning pointers in creation order, valid while the dialog lives.
std::list<Button *> MultibuttonDialog::getButtons() const {
    std::list<Button *> result;
    for (auto const & button : buttons) result.push_back(button.get());
    return result;
}

// The default does nothing; subclasses override it to react to a press of the button at index.
void MultibuttonDialog::onButtonPressed(int, int) {}

void MultibuttonDialog::draw(RenderContext & rc) {
    if (!visible()) return;
    Window::draw(rc);
}

// Hiding the dialog hides the panel and each button explicitly, as well as the dialog itself.
void MultibuttonDialog::setVisible(bool visible) {
    for (auto const & button : buttons) button->setVisible(visible);
    panel->setVisible(visible);
    Window::setVisible(visible);
}

}  // namespace gui
