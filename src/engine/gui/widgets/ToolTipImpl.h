#pragma once
// A widget's own tooltip: created (shown at once) when the mouse enters or a
// press is released inside, destroyed when the mouse leaves or presses. The
// proxy comes from the data context's tooltip slot.
#include "engine/gui/DataContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/widgets/ToolTip.h"

#include <memory>
#include <string>

namespace gui {

template <class T>
class ToolTipImpl {
public:
    explicit ToolTipImpl(ToolTipProxy proxy_) : proxy(std::move(proxy_)) {}
    // Copies the text; the tooltip moves as ToolTipProxy copies move it.
    ToolTipImpl(ToolTipImpl & other) : proxy(other.proxy), text(other.text) {}
    ToolTipImpl & operator=(ToolTipImpl & other) {
        proxy = other.proxy;
        text = other.text;
        return *this;
    }
    ~ToolTipImpl() = default;

    // An empty text destroys the tooltip; a shown one takes the new text.
    void setToolTipText(std::wstring const & t) {
        text = t;
        if (text.empty())
            hide();
        else if (ToolTip * shown = proxy.get())
            shown->setText(text);
    }
    std::wstring const & getToolTipText() const { return text; }
    // Destroys the held tooltip; the slot is not told.
    void hide() { proxy.reset(); }
    ToolTip * shownToolTip() const { return proxy.get(); }

    void implOnPressed(DataContext &, int, Point const &) { hide(); }
    void implOnReleased(DataContext & dc, int, Point const &, bool inside) {
        if (inside) enableTooltip(dc);
    }
    void implOnMouseEnter(DataContext & dc, Point const &) { enableTooltip(dc); }
    void implOnMouseLeave(DataContext &) { hide(); }

protected:
    // A visible tooltip in the theme's look, given to the proxy (which takes
    // the slot); nothing while one is held or without text.
    void enableTooltip(DataContext & dc) {
        if (proxy.get() || text.empty()) return;
        std::shared_ptr<Theme> const theme = dc.getTheme();
        theme::ToolTipDesc const desc = theme && theme->toolTip ? *theme->toolTip : theme::ToolTipDesc();
        auto created = std::make_unique<ToolTip>(nullptr, Rect(), dc, desc, true);
        ToolTip * const tip = created.get();
        proxy.reset(std::move(created));
        tip->setText(text);
    }

private:
    ToolTipProxy proxy;
    std::wstring text;
};

}  // namespace gui
