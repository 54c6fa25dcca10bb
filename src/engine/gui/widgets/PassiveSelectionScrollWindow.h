#pragma once
// A selection window that keeps its selection when another window selects,
// showing it with a second, passive marker until it selects again.
#include "engine/gui/widgets/SelectionScrollWindow.h"

namespace gui {

// Lua "SPassiveSelectionScrollWindowParams". The passive marker is exposed
// directly.
struct SPassiveSelectionScrollWindowParams : SSelectionScrollWindowParams {
    ui::UICTristateButton passiveSelectionMarker;

    static void bind(lua_State * L);
};

class PassiveSelectionScrollWindow : public SelectionScrollWindow {
public:
    PassiveSelectionScrollWindow(Window * parent, DataContext * dc, SPassiveSelectionScrollWindowParams & params,
                                 bool stepByRowCount);
    ~PassiveSelectionScrollWindow() override;

    // As the selection window's, then the passive or the active marker once
    // more while the selection is on the page.
    void draw(RenderContext & rc) override;
    void removeSelectedElement() override;
    void selectByPos(int buttons, int index) override;
    // Another window selected: the selection stays, shown as passive.
    void onSelect() override;

    bool isPassive() const { return passive; }
    ImageRectangle & passiveMarkerWindow() const { return *passiveMarker; }

protected:
    void doScroll(bool back) override;

private:
    bool passive;
    std::unique_ptr<ImageRectangle> passiveMarker;
};

}  // namespace gui
