#pragma once
// A panel image with a row of image buttons described by a Lua table, one
// callback of the game's per button (a yes, a no and a cancel button with a
// handler each). The dialog owns its panel and buttons.
#include "engine/gui/Target.h"
#include "engine/gui/Types.h"
#include "engine/gui/Window.h"
#include "engine/lua/LuaHeaders.h"

#include <list>
#include <memory>

namespace gui {

class Button;
class DataContext;
class ImageRectangle;

// Lua "MultibuttonDialogParams".
struct SMultibuttonDialogParams {
    ImageDesc panelImage;
    Rect rect;                   // of the dialog, relative to its parent
    luabind::object buttonArray; // a table of "_uic_UICTristateButton" records; nil by default

    SMultibuttonDialogParams();
    SMultibuttonDialogParams(SMultibuttonDialogParams const & other);
    SMultibuttonDialogParams & operator=(SMultibuttonDialogParams const & other);
    ~SMultibuttonDialogParams();

    static void bind(lua_State * L);
};

class MultibuttonDialog : public Window {
public:
    // One button per entry of params.buttonArray, in the table's order, as
    // long as listeners last; listener k is the click listener of button k
    // (the buttons keep copies). std::invalid_argument for an entry that is
    // not a button record.
    MultibuttonDialog(Window * parent, DataContext * dc, std::list<Target1<int> *> & listeners,
                      SMultibuttonDialogParams & params);
    ~MultibuttonDialog() override;

    // The panel, and the buttons above it.
    void draw(RenderContext & rc) override;
    // The panel and every button follow.
    void setVisible(bool visible) override;

    ImageRectangle * getPanel() const { return panel.get(); }
    std::list<Button *> getButtons() const;

protected:
    // Called after each button's own listener.
    virtual void onButtonPressed(int buttons, int index);

private:
    std::unique_ptr<ImageRectangle> panel;
    std::list<std::unique_ptr<Button>> buttons;
    [[maybe_unused]] DataContext * dataContext;  // kept as the widget's record of its context
};

}  // namespace gui
