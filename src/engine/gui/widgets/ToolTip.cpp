/*
 * ToolTip is a framed, word-wrapped text widget. ToolTipSlot and ToolTipProxy share ownership
 * state: the slot keeps its set of bound proxies and its one owner, and each proxy holds a tooltip
 * and a pointer back to its slot. Each side clears the other's pointer to it when it goes away. A
 * proxy becomes the owner through reset with a tooltip. The slot then destroys the previous
 * owner's tooltip, places the new one, and in draw places it again before each drawing.
 */
#include "engine/gui/widgets/ToolTip.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Timer.h"
#include "engine/gui/TTFont.h"

#include <algorithm>

namespace gui {

// ---------------------------------------------------------------- ToolTip

ToolTip::ToolTip(Window * parent, Rect const & r, DataContext & dc, theme::ToolTipDesc const & desc, bool visible)
    : TTStaticText(parent, r, dc), description(desc) {
    // Word breaking is what lets updatePosition hold the width to half the viewport.
    setFormat(DT_WORDBREAK);
    setLineSpacing(description.textSpacing);
    Window::setVisible(visible);
    if (!visible) {
        timer = std::make_shared<Timer>(500);
        timer->registerListener(Target0([this] { onTimer(); }));
        dc.startTimer(timer, true);
    }
}

ToolTip::~ToolTip() = default;

void ToolTip::onTimer() { setVisible(true); }

void ToolTip::setText(std::wstring const & text) {
    // The tags go before the text, so getText returns the tagged string.
    TTStaticText::setText(TTFont::fontTag(description.font) + TTFont::colorTag(description.textColor) + text);
}

void ToolTip::calcRect(RenderContext & rc) {
    TTStaticText::calcRect(rc);
    // localRect now holds the measured text size. Example: text 100x20, border 1x1 and margin 4x2
    // give 110x26.
    Rect const r = localRect();
    setRect(Rect(r.x, r.y, r.w + 2 * description.borderSize.x + 2 * description.blankSpaceSize.x,
                 r.h + 2 * description.borderSize.y + 2 * description.blankSpaceSize.y));
}

void ToolTip::updatePosition(int flags, Point const & p) {
    RenderContext & rc = dataContext().getRenderContext();
    Rect const view = rc.viewport();
    // Half the viewport wide and zero high: the wrap width for calcRect, which then sets the real
    // size.
    setGlobalRect(Rect(0, 0, view.w / 2, 0));
    calcRect(rc);
    int w = rect().w, h = rect().h;

    int x = p.x - w / 2;
    int y = p.y - h / 2;
    // Flags are applied in order, so 1 with 2 puts the frame right of the point, and 4 with 8 puts
    // it above.
    if (flags & 1) x = p.x - w;
    if (flags & 2) x = p.x;
    if (flags & 8) y = p.y;
    if (flags & 4) y = p.y - h;

    // A frame larger than the viewport starts at its edge and is cut to it.
    if (x + w > view.w) x = view.w - w;
    if (y + h > view.h) y = view.h - h;
    // Viewport 800 wide, frame 900 wide: x becomes -100, then 0, and w is cut to 800.
    if (x < 0) {
        x = 0;
        w = std::min(w, view.w);
    }
    if (y < 0) {
        y = 0;
        h = std::min(h, view.h);
    }
    setGlobalRect(Rect(x, y, w, h));
}

void ToolTip::draw(RenderContext & rc) {
    if (!visible()) return;
    rc.drawColorRect(rect(), description.rectColor, description.borderColor, description.borderSize,
                     description.alphaBlend);
    Point const inset(description.borderSize.x + description.blankSpaceSize.x,
                      description.borderSize.y + description.blankSpaceSize.y);
    // The window is shifted for the text and shifted back, so its rectangle is unchanged after
    // draw.
    moveBy(inset);
    TTStaticText::draw(rc);
    moveBy(Point() - inset);
}

// ---------------------------------------------------------------- ToolTipSlot

ToolTipSlot::ToolTipSlot() : owner(nullptr), flags(0) {}

ToolTipSlot & ToolTipSlot::operator=(ToolTipSlot const & other) {
    snapPoint = other.snapPoint;
    flags = other.flags;
    return *this;
}

// Every bound proxy is unbound, so none reaches back into the slot afterwards.
ToolTipSlot::~ToolTipSlot() {
    if (owner) {
        delete owner->tooltip;
        owner->tooltip = nullptr;
        owner = nullptr;
    }
    for (ToolTipProxy * proxy : proxies) proxy->boundSlot = nullptr;
}

ToolTipProxy ToolTipSlot::acquire(int flags_) {
    flags = flags_;
    return ToolTipProxy(*this);
}

void ToolTipSlot::giveOwnership(ToolTipProxy * proxy) {
    // Giving it to the current owner does nothing, so that owner's tooltip survives.
    if (proxy == owner) return;
    if (owner && owner->tooltip) {
        delete owner->tooltip;
        owner->tooltip = nullptr;
    }
    owner = proxy;
    // The new tooltip is placed at once with the slot's flags and snap point.
    if (owner && owner->tooltip) owner->tooltip->updatePosition(flags, snapPoint);
}

void ToolTipSlot::looseOwnership(ToolTipProxy * proxy) {
    // A proxy that is not the owner cannot drop the shown tooltip.
    if (!proxy || proxy != owner) return;
    delete owner->tooltip;
    owner->tooltip = nullptr;
    owner = nullptr;
}

ToolTip * ToolTipSlot::get() const { return owner ? owner->tooltip : nullptr; }

void ToolTipSlot::draw(RenderContext & rc) {
    ToolTip * shown = get();
    if (!shown) return;
    // Placed each frame, so changes of text or viewport since the last frame are taken up.
    shown->updatePosition(flags, snapPoint);
    shown->draw(rc);
}

void ToolTipSlot::setSnapPoint(Point const & point) {
    snapPoint = point;
    if (ToolTip * shown = get()) shown->updatePosition(flags, snapPoint);
}

// ---------------------------------------------------------------- ToolTipProxy

ToolTipProxy::ToolTipProxy(ToolTipSlot & slot) : tooltip(nullptr), boundSlot(nullptr) { bind(&slot); }

ToolTipProxy::ToolTipProxy(ToolTipProxy & other) : tooltip(nullptr), boundSlot(nullptr) { takeFrom(other); }

ToolTipProxy::ToolTipProxy(ToolTipProxy && other) : tooltip(nullptr), boundSlot(nullptr) { takeFrom(other); }

ToolTipProxy & ToolTipProxy::operator=(ToolTipProxy & other) {
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

// Moves reuse the transferring copy assignment.
ToolTipProxy & ToolTipProxy::operator=(ToolTipProxy && other) { return *this = other; }

ToolTipProxy::~ToolTipProxy() {
    delete tooltip;
    tooltip = nullptr;
    if (owns()) boundSlot->owner = nullptr;
    // Leaves the slot's set, so the slot never reaches a destroyed proxy.
    bind(nullptr);
}

void ToolTipProxy::bind(ToolTipSlot * slot) {
    // Rebinding to the same slot keeps ownership.
    if (boundSlot == slot) return;
    if (boundSlot) {
        // Leaving a slot also gives up its ownership.
        if (boundSlot->owner == this) boundSlot->owner = nullptr;
        boundSlot->proxies.erase(this);
    }
    boundSlot = slot;
    if (boundSlot) boundSlot->proxies.insert(this);
}

void ToolTipProxy::takeFrom(ToolTipProxy & other) {
    // Bound first, so this proxy and the source share a slot before ownership is checked.
    bind(other.boundSlot);
    if (other.tooltip && other.owns()) {
        // The shown tooltip moves with its ownership.
        tooltip = other.tooltip;
        other.tooltip = nullptr;
        boundSlot->owner = this;
        return;
    }
    // A source that does not own hands its tooltip over; reset then makes this proxy the owner
    // when there is one.
    reset(other.release());
}

std::unique_ptr<ToolTip> ToolTipProxy::release() {
    ToolTip * held = tooltip;
    tooltip = nullptr;
    if (held && owns()) {
        boundSlot->owner = nullptr;
        delete held;
        return nullptr;
    }
    return std::unique_ptr<ToolTip>(held);
}

void ToolTipProxy::reset() {
    delete tooltip;
    tooltip = nullptr;
}

void ToolTipProxy::reset(std::unique_ptr<ToolTip> t) {
    // When this proxy owns, release destroys its old tooltip and clears ownership first, so
    // giveOwnership finds no owner and places the new one.
    release();
    tooltip = t.release();
    if (tooltip && boundSlot) boundSlot->giveOwnership(this);
}

}  // namespace gui
