#pragma once
// The root of an interface's window tree. The game feeds it mouse and key
// samples, which it routes to the capture window, the hover window and down
// the active tree (the front modal window, or the whole tree); it advances
// the interface clock and fires timers, forwards sound requests to the
// game's audio listeners, and keeps the fonts, the theme and the tooltip
// slot of the interface.
#include "engine/gui/Notifiers.h"
#include "engine/gui/Window.h"

#include <luabind/object_fwd.hpp>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace gui {

class Font;
class RenderContext;
class TTFont;
class Theme;
class Timer;
class ToolTipSlot;

class DataContext : public Window, public CAudioForwarder {
public:
    // The bitmap font slots (Lua "FontIds").
    enum font_id { font_menu = 0, font_menu_small = 1, font_menu_small_light = 2, font_tooltip = 3, font_messages = 4 };
    static int const font_slots = 5;

    // A visible root covering rect (logical), drawing on renderContext.
    DataContext(Rect const & rect, RenderContext & renderContext);
    ~DataContext() override;

    // Input. Nothing happens while the data context is hidden.
    void processMouse(Point const & point, int buttons);
    void processKeyboard(int key, int unused = 0);
    void keyPressed(int key, wchar_t character);

    // The front of the stack is the active modal window: only it and its
    // descendants receive input.
    void pushModal(Window * window);
    void popModal();

    // Timers run from the update after they are started; starts and stops
    // take effect in the order they were asked for. The data context holds
    // timers weakly: a timer whose owner let go is dropped.
    void startTimer(std::shared_ptr<Timer> & timer, bool restart);
    void stopTimer(std::shared_ptr<Timer> & timer);
    // Advances the clock and fires the timers' due events.
    void update(int milliseconds);
    void updateTimerQueue();
    int time() const { return clock; }

    // Asks every registered IAudioListener (addListener) to play the sound.
    void playSound(CResourceId const & id);

    // Through the render context's factors, truncated toward zero.
    Point logicalToPhysical(Point const & p) const;
    Rect logicalToPhysical(Rect const & r) const;
    Point physicalToLogical(Point const & p) const;
    Rect physicalToLogical(Rect const & r) const;

    // The TrueType font of an id, or null.
    TTFont * getTTFont(int fontId) const;
    // The bitmap font of a slot, or null.
    Font * getFont(font_id slot) const;
    // Replaces the font of a slot (0..4); std::out_of_range otherwise.
    void setFont(int slot, std::unique_ptr<Font> font);
    // Installs a theme and builds its TrueType fonts for the current scale.
    void setTheme(std::shared_ptr<Theme> theme);
    // "fontMessages" (a font factory, optional) and "theme" (a Theme, copied)
    // of a table. A "theme" that is no Theme is the binding's cast error,
    // raised before anything changes.
    void loadFromLua(luabind::object & table, RenderContext & renderContext);
    ToolTipSlot & tooltip() { return *tooltipSlot; }

    // The TrueType fonts hear of device loss and reset.
    void onLostDevice();
    void onResetDevice();

    std::shared_ptr<Theme> getTheme() const { return theme; }
    RenderContext & getRenderContext() const { return *renderContext; }
    Window * getCaptureWindow() const { return captureWindow; }
    Window * getHoverWindow() const { return hoverWindow; }
    std::list<Window *> const & getModalWindows() const { return modalWindows; }
    // Draws the tree on the data context's own render context.
    void draw() { draw(*renderContext); }

    // The tree, then the tooltip above it.
    void draw(RenderContext & rc) override;
    // Clears capture and hover; hiding drops the tooltip.
    void setVisible(bool visible) override;
    // Handles windows going away: hover, capture and the modal stack let go
    // of them.
    bool onEvent(Event & event) override;
    // Drops the tooltip, capture and hover, and pauses the timers until the
    // next input sample arrives.
    virtual void onLostFocus();

protected:
    bool findWindowAt(Window * w, Event & event);
    bool sendEventUp(Window * w, Event & event);
    bool dispatchMouseEvent(Window * w, Event & event);
    bool dispatchKeyEvent(Window * w, Event & event);
    Window * activeRoot();

private:
    friend class ModalWindow;
    friend class DataContextRouting;

    struct TimerRequest {
        bool start;
        std::weak_ptr<Timer> timer;
    };
    typedef std::map<Timer *, std::weak_ptr<Timer>> TimerSet;

    // The window a request names is the active timer of that address.
    bool isActive(std::weak_ptr<Timer> const & timer) const;
    void removeModal(Window * window);
    // Routing: windows that went away while an event was being routed.
    bool departed(Window * w) const;
    void resumeTimers() { timersPaused = false; }

    std::shared_ptr<Theme> theme;
    std::unique_ptr<ToolTipSlot> tooltipSlot;
    Window * captureWindow;
    Window * hoverWindow;
    RenderContext * renderContext;
    std::list<Window *> modalWindows;
    TimerSet activeTimers;
    std::list<TimerRequest> timerRequests;
    bool timersPaused;
    std::unique_ptr<Font> fonts[font_slots];
    std::map<int, std::shared_ptr<TTFont>> ttFonts;
    int clock;
    // While an event is routed: the event (whose target must not name a
    // window that went away) and the windows that went away.
    Event * routedEvent;
    std::vector<Window *> departedWindows;
    int routingDepth;
};

// The window a modal stack belongs to: covers its data context and takes
// the input while shown.
class ModalWindow : public Window {
public:
    ModalWindow(DataContext & dataContext, Window * parent);
    ~ModalWindow() override;

    // Showing pushes the window on the modal stack; hiding takes it off.
    void setVisible(bool visible) override;

private:
    DataContext * dataContext;
};

}  // namespace gui
