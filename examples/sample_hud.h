#pragma once
// The sample game's HUD: an interface described by a Lua script (render
// context, theme with its tooltip look and fonts, and a button record of the
// HUD records), with one captioned button that shows a tooltip while the
// mouse is over it, a build menu of captioned entries in a selection scroll
// window, and reports each callback that fires.
#include <d3d9.h>

#include "engine/gui/Types.h"

#include <memory>
#include <string>

class CLostResetContext;
namespace gui {
class DataContext;
class GuiLostReset;
class RenderContext;
}  // namespace gui
class SampleButton;
class SampleMenu;

class SampleHud {
public:
    // The HUD records are the game's to register, once, before its scripts.
    static void registerRecords();
    static void writeData(IDirect3DDevice9 & device);

    // What the player chose in the build menu: its page and the chosen
    // entry (-1 for none).
    struct Choice {
        int firstOnPage = 0;
        int chosen = -1;
    };

    // The build menu opens at the choice given (a HUD built again on a new
    // device keeps the player's).
    SampleHud(IDirect3DDevice9 & device, CLostResetContext & context, Choice const & choice);
    ~SampleHud();
    SampleHud(SampleHud const &) = delete;
    SampleHud & operator=(SampleHud const &) = delete;

    // After the device's reset: the text is sized for the new back buffer.
    void resetDevice();
    // Window client coordinates; bit 0 of buttons is the left button.
    void mouse(int x, int y, int buttons);
    void update(int milliseconds);
    // Inside the scene, after the world.
    void render();

    // What the HUD reported: callbacks fired and tooltips shown.
    int callbacks() const;
    Choice choice() const;
    // Pixels of the button caption's font, 0 without one.
    int captionHeight() const;

private:
    std::unique_ptr<gui::RenderContext> mRender;
    std::unique_ptr<gui::DataContext> mData;
    std::unique_ptr<gui::GuiLostReset> mLostReset;
    std::unique_ptr<SampleButton> mButton;
    std::unique_ptr<SampleMenu> mMenu;
    // The back buffer the fonts are sized for.
    gui::Rect mFontsFor;
    int mCaptionFont = 0;
    int mTooltipsShown = 0;
};
