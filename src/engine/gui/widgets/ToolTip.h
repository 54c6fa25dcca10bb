#pragma once
// Tooltips: a framed text placed at a snap point the game sets. A data
// context shows at most one, through its ToolTipSlot; each widget holds its
// own through a ToolTipProxy bound to that slot. Giving a proxy a tooltip
// makes it the slot's owner and destroys the previous owner's tooltip.
#include "engine/gui/Theme.h"
#include "engine/gui/widgets/TTStaticText.h"

#include <memory>
#include <set>
#include <string>

namespace gui {

class DataContext;
class Timer;
class ToolTipProxy;

class ToolTip : public TTStaticText {
public:
    // A tooltip created hidden shows itself 500 ms later (through a timer of
    // the data context).
    ToolTip(Window * parent, Rect const & r, DataContext & dc, theme::ToolTipDesc const & desc, bool visible);
    ~ToolTip() override;

    // The text in the description's font, colour and line spacing.
    void setText(std::wstring const & text);
    // The text's size plus border and margin on each side.
    void calcRect(RenderContext & rc) override;
    // The frame, then the text inside border and margin.
    void draw(RenderContext & rc) override;
    // Wraps the text to half the viewport's width and places the frame at
    // the snap point: flag 1 left of it, 2 right, 4 above, 8 below, centred
    // on an axis without flag; then kept inside the viewport.
    void updatePosition(int flags, Point const & snapPoint);
    theme::ToolTipDesc const & desc() const { return description; }

protected:
    void onTimer();

private:
    std::shared_ptr<Timer> timer;
    theme::ToolTipDesc description;
};

// The data context's place for the tooltip on show.
class ToolTipSlot {
public:
    ToolTipSlot();
    ToolTipSlot(ToolTipSlot const &) = delete;
    // Copies the snap point and the flags; ownership stays.
    ToolTipSlot & operator=(ToolTipSlot const & other);
    // Destroys the shown tooltip; proxies still bound to the slot are left
    // without one.
    ~ToolTipSlot();

    // A proxy without tooltip bound to the slot; the flags place tooltips.
    ToolTipProxy acquire(int flags);
    // The proxy becomes the owner, destroying the previous owner's tooltip;
    // null just drops the shown tooltip.
    void giveOwnership(ToolTipProxy * proxy);
    // The owner's tooltip is destroyed and the slot has no owner.
    void looseOwnership(ToolTipProxy * proxy);
    ToolTip * get() const;
    ToolTipProxy * getOwner() const { return owner; }
    // Places and draws the shown tooltip.
    void draw(RenderContext & rc);
    void setSnapPoint(Point const & point);
    Point const & getSnapPoint() const { return snapPoint; }
    int getFlags() const { return flags; }

private:
    friend class ToolTipProxy;

    ToolTipProxy * owner;
    Point snapPoint;
    int flags;
    std::set<ToolTipProxy *> proxies;
};

// A widget's owning handle on its tooltip. Copies transfer: the copy takes
// the tooltip (and the slot's ownership with it) and the source is left
// empty.
class ToolTipProxy {
public:
    explicit ToolTipProxy(ToolTipSlot & slot);
    ToolTipProxy(ToolTipProxy & other);
    ToolTipProxy(ToolTipProxy && other);
    ToolTipProxy & operator=(ToolTipProxy & other);
    ToolTipProxy & operator=(ToolTipProxy && other);
    ~ToolTipProxy();

    ToolTip * get() const { return tooltip; }
    // The slot's owner gives up its tooltip (destroyed) and the slot; any
    // other proxy hands its tooltip out. The proxy is empty afterwards.
    std::unique_ptr<ToolTip> release();
    // Destroys the tooltip; the slot is not told.
    void reset();
    // Holds t (the previous tooltip is destroyed) and, when t is a tooltip,
    // becomes the slot's owner.
    void reset(std::unique_ptr<ToolTip> t);
    // Null once the slot's data context is gone.
    ToolTipSlot * slot() const { return boundSlot; }

private:
    friend class ToolTipSlot;

    void bind(ToolTipSlot * slot);
    void takeFrom(ToolTipProxy & other);
    bool owns() const { return boundSlot && boundSlot->owner == this; }

    ToolTip * tooltip;
    ToolTipSlot * boundSlot;
};

}  // namespace gui
